/*
 * Stores an object's pairs in one vector whose entries also hold the name index's nodes, so a name
 * lookup either walks that tree or, without an index, scans from the first pair. Positions are
 * checked only in PairAt, and its null for -1 or any other out-of-range index carries through
 * every name and position getter.
 */
#include "json/json_object.h"

#include "json/json_cesu8.h"
#include "json/json_typed_read.h"

namespace corvane {

TJsonObject::~TJsonObject() {
  // Containers below are taken apart iteratively; scalars simply die with their pairs.
  for (TJsonIndexedPair& indexed : pairs_) LetGoOfArenaValue(indexed.pair.value_);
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
  const TJsonPair* pair = PairAt(index);
  // Out of range gives an empty name and a null value.
  return {pair ? AnsiOfCesu8(pair->NameCesu8()) : std::string(), ValueAt(index)};
}

const TJsonBase* TJsonObject::ValueAt(int32_t index) const {
  const TJsonPair* pair = PairAt(index);
  // The lookup goes through the name, so duplicates resolve to the first pair: in {"a":1,"a":2},
  // ValueAt(1) is 1. A pair with an empty name gives null, since that name is never found.
  return pair ? ValueByCesu8Name(pair->NameCesu8()) : nullptr;
}

int32_t TJsonObject::AppendElement(std::u16string_view name, std::unique_ptr<TJsonBase> value) {
  std::pmr::string bytes;
  AppendCesu8(name, bytes);
  return AppendElement(std::move(bytes), std::move(value));
}

int32_t TJsonObject::AppendElement(std::pmr::string&& name, std::unique_ptr<TJsonBase> value) {
  // A full object still passes its value to LetGoOfArenaValue before the value is dropped.
  if (!value) return -1;
  if (pairs_.size() >= kMaxElements) {
    LetGoOfArenaValue(value);
    return -1;
  }
  pairs_.emplace_back(std::move(name), std::move(value));
  const int32_t position = ElementCount() - 1;
  // The tree stores positions, not pointers, so a reallocation by emplace_back leaves it valid;
  // the pair must already be in place, since Insert reads its name from pairs_.
  if (keeps_name_index_) names_.Insert(pairs_, position);
  return position;
}

int32_t TJsonObject::FindName(std::string_view name) const {
  // ASCII names skip the code page conversion, being their own CESU-8.
  if (IsAsciiBytes(name)) return FindCesu8Name(name);
  return FindCesu8Name(Cesu8OfAnsi(name));
}

int32_t TJsonObject::FindWideName(std::u16string_view name) const { return FindCesu8Name(Cesu8Of(name)); }

int32_t TJsonObject::FindCesu8Name(std::string_view name) const {
  if (name.empty()) return -1;
  if (keeps_name_index_) return names_.Find(pairs_, name);
  // The scan returns at the first match, the same pair the index gives, because the tree ignores
  // repeated names.
  for (int32_t index = 0; index < ElementCount(); ++index) {
    if (PairAt(index)->NameCesu8() == name) return index;
  }
  return -1;
}

std::u16string TJsonObject::PairNameAt(int32_t index) const {
  const TJsonPair* pair = PairAt(index);
  return pair ? pair->Name() : std::u16string();
}

const TJsonBase* TJsonObject::ValueByName(std::string_view name) const {
  const TJsonPair* pair = PairAt(FindName(name));
  return pair ? pair->Value() : nullptr;
}

const TJsonBase* TJsonObject::ValueByWideName(std::u16string_view name) const {
  const TJsonPair* pair = PairAt(FindWideName(name));
  return pair ? pair->Value() : nullptr;
}

const TJsonBase* TJsonObject::ValueByCesu8Name(std::string_view name) const {
  const TJsonPair* pair = PairAt(FindCesu8Name(name));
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
    // Only containers are moved out; scalar values stay in their pairs.
    if (IsOwnedJsonContainer(indexed.pair.value_.get())) into.push_back(std::move(indexed.pair.value_));
  }
}

const TJsonPair* TJsonObject::PairAt(int32_t index) const {
  if (index < 0 || index >= ElementCount()) return nullptr;
  return &pairs_[static_cast<size_t>(index)].pair;
}

}  // namespace corvane
