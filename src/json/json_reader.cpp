#include "json/json_reader.h"

#include <iterator>

#include "json/json_list.h"
#include "json/json_number.h"
#include "json/json_object.h"
#include "json/json_parse_error.h"
#include "json/json_parser.h"
#include "json/json_string_decoder.h"

namespace corvane {
namespace {

class DepthGuard {
public:
  explicit DepthGuard(int32_t& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

private:
  int32_t& depth_;
};

}  // namespace

std::unique_ptr<TJsonBase> JsonReader::ReadValue() {
  const size_t start = pos_;
  SkipBlanks();
  std::unique_ptr<TJsonBase> value;
  if (pos_ < text_.size()) {
    // The first byte tells the alternatives apart, so this is the order boolean, null, number,
    // string, list, object.
    switch (text_[pos_]) {
      case 't': case 'f': case 'n': value = ReadLiteral(); break;
      case '"':
        if (std::optional<std::u16string> text = ReadString()) value = std::make_unique<TJsonString>(std::move(*text));
        break;
      case '[': value = ReadList(); break;
      case '{': value = ReadObject(); break;
      default: value = ReadNumber(); break;
    }
  }
  if (!value) pos_ = start;
  return value;
}

void JsonReader::SkipBlanks() {
  while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) < 0x21) ++pos_;
}

std::unique_ptr<TJsonBase> JsonReader::ReadLiteral() {
  // The byte after a literal is not examined: "trueX" is true.
  if (LooksAt("true")) {
    pos_ += 4;
    return std::make_unique<TJsonBoolean>(true);
  }
  if (LooksAt("false")) {
    pos_ += 5;
    return std::make_unique<TJsonBoolean>(false);
  }
  if (LooksAt("null")) {
    pos_ += 4;
    return std::make_unique<TJsonNull>();
  }
  return nullptr;
}

std::unique_ptr<TJsonBase> JsonReader::ReadNumber() {
  const std::optional<size_t> length = MatchJsonNumber(text_.substr(pos_));
  if (!length) return nullptr;
  const std::optional<long double> number = ConvertJsonNumber(text_.substr(pos_, *length));
  if (!number) throw EJsonParseError("number out of range");
  pos_ += *length;
  return std::make_unique<TJsonNumber>(*number);
}

std::optional<std::u16string> JsonReader::ReadString() {
  const std::optional<size_t> end = FindStringEnd(text_, pos_ + 1);
  if (!end) return std::nullopt;
  const std::string_view raw = text_.substr(pos_ + 1, *end - pos_ - 1);
  pos_ = *end + 1;
  return DecodeJsonString(raw, unescaped_);
}

std::unique_ptr<TJsonBase> JsonReader::ReadList() {
  if (depth_ >= TJson::kMaxDepth) return nullptr;
  const DepthGuard guard(depth_);
  ++pos_;
  const size_t first = pending_elements_.size();
  while (std::unique_ptr<TJsonBase> element = ReadValue()) {
    pending_elements_.push_back(std::move(element));
    SkipBlanks();
    if (NextIs(',')) ++pos_;
  }
  SkipBlanks();
  std::unique_ptr<TJsonList> list;
  if (NextIs(']')) {
    ++pos_;
    list = std::make_unique<TJsonList>();
    list->Reserve(pending_elements_.size() - first);
    for (auto it = pending_elements_.begin() + static_cast<std::ptrdiff_t>(first); it != pending_elements_.end(); ++it) {
      list->AppendElement(std::move(*it));
    }
  }
  pending_elements_.erase(pending_elements_.begin() + static_cast<std::ptrdiff_t>(first), pending_elements_.end());
  return list;
}

std::unique_ptr<TJsonBase> JsonReader::ReadObject() {
  if (depth_ >= TJson::kMaxDepth) return nullptr;
  const DepthGuard guard(depth_);
  ++pos_;
  const size_t first_value = pending_elements_.size();
  const size_t first_name = pending_names_.size();
  while (ReadPair()) {
    SkipBlanks();
    if (NextIs(',')) ++pos_;
  }
  SkipBlanks();
  std::unique_ptr<TJsonObject> object;
  if (NextIs('}')) {
    ++pos_;
    object = std::make_unique<TJsonObject>();
    object->Reserve(pending_names_.size() - first_name);
    for (size_t i = first_name, j = first_value; i < pending_names_.size(); ++i, ++j) {
      object->AppendElement(std::move(pending_names_[i]), std::move(pending_elements_[j]));
    }
  }
  pending_elements_.erase(pending_elements_.begin() + static_cast<std::ptrdiff_t>(first_value), pending_elements_.end());
  pending_names_.erase(pending_names_.begin() + static_cast<std::ptrdiff_t>(first_name), pending_names_.end());
  return object;
}

bool JsonReader::ReadPair() {
  const size_t start = pos_;
  SkipBlanks();
  std::optional<std::u16string> name;
  if (NextIs('"')) name = ReadString();
  if (name) {
    SkipBlanks();
    if (NextIs(':')) {
      ++pos_;
      if (std::unique_ptr<TJsonBase> value = ReadValue()) {
        pending_names_.push_back(std::move(*name));
        pending_elements_.push_back(std::move(value));
        return true;
      }
    }
  }
  pos_ = start;
  return false;
}

}  // namespace corvane
