/*
 * Parses recursively: ReadValue dispatches on the first byte, and lists and objects call it for
 * each child. Finished children wait as raw pointers on shared pending stacks until the closing
 * bracket, when they move into the new container in one batch. Depth zero marks the outermost
 * value, the only one allocated on the heap.
 */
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

// Counts one nesting level for a scope and undoes it on every exit, exceptions included.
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

JsonReader::JsonReader(std::string_view text, size_t start, size_t arena_limit)
    : arena_(std::make_unique<TJsonArena>(arena_limit)), text_(text), pos_(start) {}

std::unique_ptr<TJsonBase> JsonReader::ReadDocument() {
  std::unique_ptr<TJsonBase> root(ReadValue());
  // A scalar root takes no arena, so the arena is destroyed with the reader.
  if (IsJsonContainer(root.get())) static_cast<TJsonCustomList&>(*root).KeepArena(std::move(arena_));
  return root;
}

std::pmr::memory_resource* JsonReader::ResourceFor(bool outermost) const {
  // That is why the text of a root string comes from the default resource.
  return outermost ? std::pmr::get_default_resource() : arena_->Resource();
}

template <class T, class... Args>
T* JsonReader::Make(bool outermost, Args&&... args) {
  if (outermost) return new T(std::forward<Args>(args)...);
  return arena_->Make<T>(std::forward<Args>(args)...);
}

TJsonBase* JsonReader::ReadValue() {
  const size_t start = pos_;
  SkipBlanks();
  TJsonBase* value = nullptr;
  if (pos_ < text_.size()) {
    // The first byte tells the alternatives apart, so this is the order boolean, null, number,
    // string, list, object.
    switch (text_[pos_]) {
      case 't': case 'f': case 'n': value = ReadLiteral(); break;
      case '"': {
        std::pmr::string text(ResourceFor(Outermost()));
        if (ReadString(text)) value = Make<TJsonString>(Outermost(), std::move(text));
        break;
      }
      case '[': value = ReadList(); break;
      case '{': value = ReadObject(); break;
      // Any other byte, a closing bracket included, goes to ReadNumber; its failed match is what
      // ends a container's loop.
      default: value = ReadNumber(); break;
    }
  }
  // The position goes back to before the blanks, so the caller can test the same bytes, for
  // example ReadList looking for ']'.
  if (!value) pos_ = start;
  return value;
}

void JsonReader::SkipBlanks() {
  while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) < 0x21) ++pos_;
}

TJsonBase* JsonReader::ReadLiteral() {
  // The byte after a literal is not examined: "trueX" is true.
  if (LooksAt("true")) {
    pos_ += 4;
    return Make<TJsonBoolean>(Outermost(), true);
  }
  if (LooksAt("false")) {
    pos_ += 5;
    return Make<TJsonBoolean>(Outermost(), false);
  }
  if (LooksAt("null")) {
    pos_ += 4;
    return Make<TJsonNull>(Outermost());
  }
  return nullptr;
}

TJsonBase* JsonReader::ReadNumber() {
  // A non-match just fails; a match that will not convert throws and fails the whole document.
  const std::optional<size_t> length = MatchJsonNumber(text_.substr(pos_));
  if (!length) return nullptr;
  const std::optional<long double> number = ConvertJsonNumber(text_.substr(pos_, *length));
  if (!number) throw EJsonParseError("number out of range");
  pos_ += *length;
  return Make<TJsonNumber>(Outermost(), *number);
}

bool JsonReader::ReadString(std::pmr::string& into) {
  const std::optional<size_t> end = FindStringEnd(text_, pos_ + 1);
  if (!end) return false;
  const std::string_view raw = text_.substr(pos_ + 1, *end - pos_ - 1);
  pos_ = *end + 1;
  DecodeJsonString(raw, unescaped_, into);
  return true;
}

TJsonBase* JsonReader::ReadList() {
  // At the limit this returns null, so the parent finds no closing bracket and each enclosing
  // container fails in turn, up to a null root.
  if (depth_ >= TJson::kMaxDepth) return nullptr;
  // Taken before the guard raises the depth, after which Outermost is always false.
  const bool outermost = Outermost();
  const DepthGuard guard(depth_);
  ++pos_;
  const size_t first = pending_elements_.size();
  // Commas are optional and one trailing comma is accepted: [1 2] and [1,] read, while [1,,2]
  // stops at the second comma, finds no ']' and fails.
  while (TJsonBase* element = ReadValue()) {
    pending_elements_.push_back(element);
    SkipBlanks();
    if (NextIs(',')) ++pos_;
  }
  SkipBlanks();
  TJsonList* list = nullptr;
  if (NextIs(']')) {
    ++pos_;
    // Even the outermost list keeps its elements in the arena, which that list later takes over.
    list = Make<TJsonList>(outermost, arena_->Resource());
    // The outermost list is on the heap: it must not leak if reserving fails.
    std::unique_ptr<TJsonList> owned(outermost ? list : nullptr);
    list->Reserve(pending_elements_.size() - first);
    for (size_t i = first; i < pending_elements_.size(); ++i) {
      list->AppendElement(std::unique_ptr<TJsonBase>(pending_elements_[i]));
    }
    static_cast<void>(owned.release());
  }
  // This drops the list's entries whether or not it closed; values of a failed list remain in the
  // arena.
  pending_elements_.resize(first);
  return list;
}

TJsonBase* JsonReader::ReadObject() {
  if (depth_ >= TJson::kMaxDepth) return nullptr;
  const bool outermost = Outermost();
  const DepthGuard guard(depth_);
  ++pos_;
  const size_t first_value = pending_elements_.size();
  const size_t first_name = pending_names_.size();
  while (ReadPair()) {
    SkipBlanks();
    if (NextIs(',')) ++pos_;
  }
  SkipBlanks();
  TJsonObject* object = nullptr;
  if (NextIs('}')) {
    ++pos_;
    object = Make<TJsonObject>(outermost, true, arena_->Resource());
    // The outermost object is on the heap: it must not leak if reserving fails.
    std::unique_ptr<TJsonObject> owned(outermost ? object : nullptr);
    object->Reserve(pending_names_.size() - first_name);
    for (size_t i = first_name, j = first_value; i < pending_names_.size(); ++i, ++j) {
      object->AppendElement(std::move(pending_names_[i]), std::unique_ptr<TJsonBase>(pending_elements_[j]));
    }
    static_cast<void>(owned.release());
  }
  pending_elements_.resize(first_value);
  pending_names_.erase(pending_names_.begin() + static_cast<std::ptrdiff_t>(first_name), pending_names_.end());
  return object;
}

bool JsonReader::ReadPair() {
  const size_t start = pos_;
  SkipBlanks();
  std::pmr::string name(arena_->Resource());
  if (NextIs('"') && ReadString(name)) {
    SkipBlanks();
    if (NextIs(':')) {
      ++pos_;
      if (TJsonBase* value = ReadValue()) {
        pending_names_.push_back(std::move(name));
        pending_elements_.push_back(value);
        return true;
      }
    }
  }
  // A missing name, colon or value rewinds to before the blanks, so in {"a": } the pairs end at
  // "a" and the object fails on the missing '}'.
  pos_ = start;
  return false;
}

}  // namespace corvane
