#pragma once

#include <cstdint>
#include <memory_resource>
#include <string_view>
#include <vector>

#include "json/json_value.h"

namespace corvane {

// The links of one name in the index. A link is a pair's position plus one; 0 is the sentinel.
struct TJsonNameNode {
  uint32_t left = 0;
  uint32_t right = 0;
  uint8_t level = 0;
};

// A pair of an object with its node of the name index, kept together so that the index costs no
// allocation and no copy of the names: a node's name and position are those of its pair.
struct TJsonIndexedPair {
  TJsonIndexedPair(std::pmr::string&& name, std::unique_ptr<TJsonBase> value) : pair(std::move(name), std::move(value)) {}

  TJsonPair pair;
  TJsonNameNode node;
};

// Andersson's balanced (AA) tree from pair names to pair positions over an object's pairs. It
// keeps the first position of each name; names compare as CESU-8 bytes, which is the order of
// their UTF-16 code units.
class TJsonNameTree {
public:
  using Pairs = std::pmr::vector<TJsonIndexedPair>;

  // Indexes the name of the pair at position; does nothing when the name is present already.
  void Insert(Pairs& pairs, int32_t position);
  // The position of the first pair with the name, or -1.
  int32_t Find(const Pairs& pairs, std::string_view cesu8_name) const;
  // Nodes on the longest path from the root; stays logarithmic in the number of names.
  int32_t Height(const Pairs& pairs) const;

private:
  static constexpr uint32_t kSentinel = 0;

  // Any link, the sentinel included.
  static const TJsonNameNode& Read(const Pairs& pairs, uint32_t link);
  // A link to a pair, never the sentinel.
  static TJsonNameNode& Write(Pairs& pairs, uint32_t link) { return pairs[link - 1].node; }
  static std::string_view Name(const Pairs& pairs, uint32_t link) { return pairs[link - 1].pair.NameCesu8(); }
  static uint32_t InsertBelow(Pairs& pairs, uint32_t link, uint32_t added);
  static uint32_t Skew(Pairs& pairs, uint32_t link);
  static uint32_t Split(Pairs& pairs, uint32_t link);
  static int32_t HeightBelow(const Pairs& pairs, uint32_t link);

  uint32_t root_ = kSentinel;
};

}  // namespace corvane
