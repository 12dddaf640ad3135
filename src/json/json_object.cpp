#include "json/json_object.h"

#include "json/json_typed_read.h"
#include "platform/codepage.h"

namespace corvane {
namespace {

bool IsContainer(const TJsonBase* value) {
  return value && (value->KindOf() == JsonKind::jsList || value->KindOf() == JsonKind::jsObject);
}

}  // namespace

TJsonObject::~TJsonObject() {
  // Containers below are taken apart iteratively; scalars simply die with their pairs.
  std::vector<std::unique_ptr<TJsonBase>> below;
  MoveChildrenTo(below);
  ReleaseValues(below);
}

const TJsonBase* TJsonObject::ElementAt(int32_t index) const { return PairAt(index); }

const TJsonBase* TJsonObject::ValueByKey(const JsonKey& key) const {
  if (const int32_t* index = std::get_if<int32_t>(&key)) return ElementAt(*index);
  return ValueByName(std::get<std::string_view>(key));
}

TJsonNamedValue TJsonObject::NameAndValueAt(int32_t index) const {
  return {WideToAnsi(PairNameAt(index)), ValueAt(index)};
}

const TJsonBase* TJsonObject::ValueAt(int32_t index) const { return ValueByWideName(PairNameAt(index)); }

int32_t TJsonObject::AppendElement(std::u16string name, std::unique_ptr<TJsonBase> value) {
  if (!value || pairs_.size() >= kMaxElements) return -1;
  pairs_.push_back(TJsonIndexedPair{TJsonPair(std::move(name), std::move(value)), TJsonNameNode{}});
  const int32_t position = ElementCount() - 1;
  if (keeps_name_index_) names_.Insert(pairs_, position);
  return position;
}

int32_t TJsonObject::FindName(std::string_view name) const { return FindWideName(AnsiToWide(name)); }

int32_t TJsonObject::FindWideName(std::u16string_view name) const {
  if (name.empty()) return -1;
  if (keeps_name_index_) return names_.Find(pairs_, name);
  for (int32_t index = 0; index < ElementCount(); ++index) {
    if (PairAt(index)->Name() == name) return index;
  }
  return -1;
}

const std::u16string& TJsonObject::PairNameAt(int32_t index) const {
  static const std::u16string kNoName;
  const TJsonPair* pair = PairAt(index);
  return pair ? pair->Name() : kNoName;
}

const TJsonBase* TJsonObject::ValueByName(std::string_view name) const {
  return ValueByWideName(AnsiToWide(name));
}

const TJsonBase* TJsonObject::ValueByWideName(std::u16string_view name) const {
  const TJsonPair* pair = PairAt(FindWideName(name));
  return pair ? pair->Value() : nullptr;
}

int32_t TJsonObject::IntByName(std::string_view name) const { return IntOf(ValueByName(name)); }
std::string TJsonObject::TextByName(std::string_view name) const { return TextOf(ValueByName(name)); }
std::u16string TJsonObject::WideTextByName(std::string_view name) const {
  return WideTextOf(ValueByName(name));
}
bool TJsonObject::FlagByName(std::string_view name) const { return FlagOf(ValueByName(name)); }

void TJsonObject::MoveChildrenTo(std::vector<std::unique_ptr<TJsonBase>>& into) {
  for (TJsonIndexedPair& indexed : pairs_) {
    if (IsContainer(indexed.pair.value_.get())) into.push_back(std::move(indexed.pair.value_));
  }
}

const TJsonPair* TJsonObject::PairAt(int32_t index) const {
  if (index < 0 || index >= ElementCount()) return nullptr;
  return &pairs_[static_cast<size_t>(index)].pair;
}

}  // namespace corvane
