#pragma once

#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_custom_list.h"
#include "json/json_name_tree.h"

namespace corvane {

// A JSON object: its children are TJsonPair pairs in document order. Names may repeat; every
// lookup by name finds the first pair of that name. Names given as `std::string` are code page 936.
class TJsonObject final : public TJsonCustomList {
public:
  static constexpr JsonKind kKind = JsonKind::jsObject;

  // Without a name index, lookups scan the pairs from the first. Pairs are kept in memory from
  // resource.
  explicit TJsonObject(bool keeps_name_index = true,
                       std::pmr::memory_resource* resource = std::pmr::get_default_resource())
      : pairs_(resource), keeps_name_index_(keeps_name_index) {}
  ~TJsonObject() override;

  JsonKind KindOf() const override { return kKind; }
  // The pair at a position.
  const TJsonBase* ElementAt(int32_t index) const override;
  int32_t ElementCount() const override { return static_cast<int32_t>(pairs_.size()); }
  // A name is ValueByName, a position ElementAt (the pair).
  const TJsonBase* ValueByKey(const JsonKey& key) const override;
  // The pair's name and the value at that position.
  TJsonNamedValue NameAndValueAt(int32_t index) const override;
  // The value of the first pair that has the name of the pair at index.
  const TJsonBase* ValueAt(int32_t index) const override;

  // Appends a pair and indexes its name; -1 (nothing appended) for no value or a full object.
  // Pairs live inside the object: appending may move them, so earlier ElementAt results expire.
  int32_t AppendElement(std::u16string_view name, std::unique_ptr<TJsonBase> value);
  // The same with the name as CESU-8 bytes (json_cesu8.h), taken with their allocator.
  int32_t AppendElement(std::pmr::string&& name, std::unique_ptr<TJsonBase> value);
  void Reserve(size_t count) { pairs_.reserve(count); }
  bool KeepsNameIndex() const { return keeps_name_index_; }
  // Nodes on the longest path of the name index: logarithmic in the number of names.
  int32_t NameIndexHeight() const { return names_.Height(pairs_); }

  // Position of the first pair with the name, or -1. The empty name is never found.
  int32_t FindName(std::string_view name) const;
  int32_t FindWideName(std::u16string_view name) const;
  // The same for a name as CESU-8 bytes; an ASCII name is its own CESU-8.
  int32_t FindCesu8Name(std::string_view name) const;
  // Empty when index is out of range.
  std::u16string PairNameAt(int32_t index) const;
  const TJsonBase* ValueByName(std::string_view name) const;
  const TJsonBase* ValueByWideName(std::u16string_view name) const;
  const TJsonBase* ValueByCesu8Name(std::string_view name) const;

  // Typed getters: a missing name gives the default, a value of another kind EInvalidCast.
  int32_t IntByName(std::string_view name) const;
  std::string TextByName(std::string_view name) const;
  std::u16string WideTextByName(std::string_view name) const;
  bool FlagByName(std::string_view name) const;

protected:
  void MoveChildrenTo(std::vector<std::unique_ptr<TJsonBase>>& into) override;

private:
  const TJsonPair* PairAt(int32_t index) const;

  std::pmr::vector<TJsonIndexedPair> pairs_;
  bool keeps_name_index_;
  TJsonNameTree names_;
};

}  // namespace corvane
