/*
 * TJsonList holds its children in a vector, so an element's index is its key. Lookups go through
 * ElementAt, which returns null out of range. AppendElement refuses null and anything beyond
 * kMaxElements. On destruction, nested containers are moved out through MoveChildrenTo and
 * released together instead of each destroying its own children.
 */
#include "json/json_list.h"

#include <string>

namespace corvane {

TJsonList::~TJsonList() {
  // Containers below are taken apart iteratively; scalars simply die with the list.
  for (auto& element : elements_) LetGoOfArenaValue(element);
  // Only owned containers are moved into below. Scalars stay in elements_.
  std::vector<std::unique_ptr<TJsonBase>> below;
  MoveChildrenTo(below);
  ReleaseValues(below);
}

const TJsonBase* TJsonList::ElementAt(int32_t index) const {
  // Negative and too-large indices both give null, which the typed getters turn into their
  // defaults.
  if (index < 0 || index >= ElementCount()) return nullptr;
  return elements_[static_cast<size_t>(index)].get();
}

const TJsonBase* TJsonList::ValueByKey(const JsonKey& key) const {
  // Only an int32_t key addresses a list. Any other alternative of the key gives null.
  const int32_t* index = std::get_if<int32_t>(&key);
  return index ? ElementAt(*index) : nullptr;
}

TJsonNamedValue TJsonList::NameAndValueAt(int32_t index) const {
  // The name is the position in decimal, for example "3".
  return {std::to_string(index), ElementAt(index)};
}

int32_t TJsonList::AppendElement(std::unique_ptr<TJsonBase> element) {
  if (!element) return -1;
  // At the cap the element is handed to LetGoOfArenaValue instead of being stored.
  if (elements_.size() >= kMaxElements) {
    LetGoOfArenaValue(element);
    return -1;
  }
  elements_.push_back(std::move(element));
  // The new element's index: 0 for the first.
  return ElementCount() - 1;
}

void TJsonList::MoveChildrenTo(std::vector<std::unique_ptr<TJsonBase>>& into) {
  for (auto& element : elements_) {
    // Moved-from slots are left null.
    if (IsOwnedJsonContainer(element.get())) into.push_back(std::move(element));
  }
}

}  // namespace corvane
