#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_arena.h"
#include "json/json_value.h"

namespace corvane {

// Reads one value at a time from a document. A value that fails leaves the position where it
// began; an error inside the document raises EJsonParseError, and more than arena_limit bytes
// of values std::bad_alloc. The outermost value is made on the heap and everything below it in
// the reader's arena, which that value takes over when it is a container; until then values
// are held by plain pointers, as nothing in an arena is ever deleted.
class JsonReader {
public:
  JsonReader(std::string_view text, size_t start, size_t arena_limit);

  // The document's value, its arena handed over.
  std::unique_ptr<TJsonBase> ReadDocument();

private:
  // The outermost value belongs to the caller, any other one to the arena.
  TJsonBase* ReadValue();
  bool Outermost() const { return depth_ == 0; }
  std::pmr::memory_resource* ResourceFor(bool outermost) const;
  template <class T, class... Args>
  T* Make(bool outermost, Args&&... args);
  void SkipBlanks();
  bool NextIs(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool LooksAt(std::string_view literal) const { return text_.substr(pos_, literal.size()) == literal; }

  TJsonBase* ReadLiteral();
  TJsonBase* ReadNumber();
  // The string as CESU-8 into `into`, which keeps its allocator; false when none is next.
  bool ReadString(std::pmr::string& into);
  TJsonBase* ReadList();
  TJsonBase* ReadObject();
  // Pushes the name and the value of one pair onto the pending stacks; false when none is next.
  bool ReadPair();

  // First, so that it outlives every value made in it.
  std::unique_ptr<TJsonArena> arena_;
  std::string_view text_;
  size_t pos_;
  int32_t depth_ = 0;
  std::string unescaped_;
  // Children of the containers being read, innermost last; moved out once a container closes.
  // An object's pairs are a name here and its value among the elements.
  std::vector<TJsonBase*> pending_elements_;
  std::vector<std::pmr::string> pending_names_;
};

}  // namespace corvane
