#include "json/json_list.h"

#include <string>

namespace corvane {

// The elements vector doubles as the work list, so freeing any depth costs no stack.
TJsonList::~TJsonList() { ReleaseValues(elements_); }

const TJsonBase* TJsonList::ElementAt(int32_t index) const {
  if (index < 0 || index >= ElementCount()) return nullptr;
  return elements_[static_cast<size_t>(index)].get();
}

const TJsonBase* TJsonList::ValueByKey(const JsonKey& key) const {
  const int32_t* index = std::get_if<int32_t>(&key);
  return index ? ElementAt(*index) : nullptr;
}

TJsonNamedValue TJsonList::NameAndValueAt(int32_t index) const {
  return {std::to_string(index), ElementAt(index)};
}

int32_t TJsonList::AppendElement(std::unique_ptr<TJsonBase> element) {
  if (!element || elements_.size() >= kMaxElements) return -1;
  elements_.push_back(std::move(element));
  return ElementCount() - 1;
}

void TJsonList::MoveChildrenTo(std::vector<std::unique_ptr<TJsonBase>>& into) {
  for (auto& element : elements_) into.push_back(std::move(element));
  elements_.clear();
}

}  // namespace corvane
