/*
 * Holds the shared parts of the value tree: kind names, the EInvalidCast message and the
 * do-nothing base behaviour for leaves. It also teardown that never recurses, where ReleaseValues
 * keeps a work list fed by each container's MoveChildrenTo. Values living in an arena are given up
 * rather than deleted. Strings and pair names are stored as CESU-8 and widened only when read.
 */
#include "json/json_value.h"

#include "json/json_cesu8.h"

namespace corvane {

std::string_view JsonKindName(JsonKind kind) {
  switch (kind) {
    case JsonKind::jsBase: return "jsBase";
    case JsonKind::jsNumber: return "jsNumber";
    case JsonKind::jsString: return "jsString";
    case JsonKind::jsBoolean: return "jsBoolean";
    case JsonKind::jsNull: return "jsNull";
    case JsonKind::jsList: return "jsList";
    case JsonKind::jsObject: return "jsObject";
  }
  // This line is reached only for a byte that matches no enumerator, which then reads as the base
  // kind's name.
  return "jsBase";
}

EInvalidCast::EInvalidCast(JsonKind actual, JsonKind expected)
    : std::runtime_error("invalid cast: " + std::string(JsonKindName(actual)) + " where " +
                         std::string(JsonKindName(expected)) + " was expected") {}

// A leaf has no children, no keys and nothing to move, so the base answers null, 0 and nothing.
const TJsonBase* TJsonBase::ElementAt(int32_t) const { return nullptr; }
int32_t TJsonBase::ElementCount() const { return 0; }
const TJsonBase* TJsonBase::ValueByKey(const JsonKey&) const { return nullptr; }
JsonKind TJsonBase::KindOf() const { return JsonKind::jsBase; }
void TJsonBase::MoveChildrenTo(std::vector<std::unique_ptr<TJsonBase>>&) {}

bool IsJsonContainer(const TJsonBase* value) {
  return value && (value->KindOf() == JsonKind::jsList || value->KindOf() == JsonKind::jsObject);
}

bool IsOwnedJsonContainer(const TJsonBase* value) { return IsJsonContainer(value) && !value->InArena(); }

void LetGoOfArenaValue(std::unique_ptr<TJsonBase>& value) {
  // Only the ownership is dropped, without deleting, because the arena frees this memory along
  // with the root.
  if (value && value->InArena()) static_cast<void>(value.release());
}

void ReleaseValues(std::vector<std::unique_ptr<TJsonBase>>& values) {
  while (!values.empty()) {
    // The last element is taken so that each pop is constant-time. Its children are pushed back
    // and handled in later rounds, so a chain nested 10,000 deep costs 10,000 rounds instead of
    // 10,000 stack frames.
    std::unique_ptr<TJsonBase> last = std::move(values.back());
    values.pop_back();
    // Its children join the work list, so `last` dies without any below it.
    if (last) last->MoveChildrenTo(values);
  }
}

TJsonString::TJsonString(std::u16string_view value) { AppendCesu8(value, text_); }

std::u16string TJsonString::Value() const { return WideOfCesu8(text_); }

TJsonPair::TJsonPair(std::u16string_view name, std::unique_ptr<TJsonBase> value) : value_(std::move(value)) {
  AppendCesu8(name, name_);
}

TJsonPair::TJsonPair(std::pmr::string&& name, std::unique_ptr<TJsonBase> value)
    : name_(std::move(name)), value_(std::move(value)) {}

std::u16string TJsonPair::Name() const { return WideOfCesu8(name_); }

// The base is built fresh because its copy is deleted, so the new pair's in_arena_ starts false
// whatever the source's was.
TJsonPair::TJsonPair(TJsonPair&& other) noexcept
    : TJsonBase(), name_(std::move(other.name_)), value_(std::move(other.value_)) {}

// Only the name and the value move, so this pair keeps its own arena flag.
TJsonPair& TJsonPair::operator=(TJsonPair&& other) noexcept {
  name_ = std::move(other.name_);
  value_ = std::move(other.value_);
  return *this;
}

}  // namespace corvane
