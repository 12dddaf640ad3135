#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_value.h"

namespace corvane {

// Reads one value at a time from a document. A value that fails leaves the position where it
// began; an error inside the document raises EJsonParseError.
class JsonReader {
public:
  JsonReader(std::string_view text, size_t start) : text_(text), pos_(start) {}

  std::unique_ptr<TJsonBase> ReadValue();

private:
  void SkipBlanks();
  bool NextIs(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool LooksAt(std::string_view literal) const { return text_.substr(pos_, literal.size()) == literal; }

  std::unique_ptr<TJsonBase> ReadLiteral();
  std::unique_ptr<TJsonBase> ReadNumber();
  std::optional<std::u16string> ReadString();
  std::unique_ptr<TJsonBase> ReadList();
  std::unique_ptr<TJsonBase> ReadObject();
  // Pushes the name and the value of one pair onto the pending stacks; false when none is next.
  bool ReadPair();

  std::string_view text_;
  size_t pos_;
  int32_t depth_ = 0;
  std::string unescaped_;
  // Children of the containers being read, innermost last; moved out once a container closes.
  // An object's pairs are a name here and its value among the elements.
  std::vector<std::unique_ptr<TJsonBase>> pending_elements_;
  std::vector<std::u16string> pending_names_;
};

}  // namespace corvane
