#pragma once

#include <memory>
#include <memory_resource>
#include <vector>

#include "json/json_custom_list.h"

namespace corvane {

// A JSON array: its children are the elements.
class TJsonList final : public TJsonCustomList {
public:
  static constexpr JsonKind kKind = JsonKind::jsList;

  // Children are listed in memory from resource.
  explicit TJsonList(std::pmr::memory_resource* resource = std::pmr::get_default_resource()) : elements_(resource) {}
  ~TJsonList() override;

  JsonKind KindOf() const override { return kKind; }
  const TJsonBase* ElementAt(int32_t index) const override;
  int32_t ElementCount() const override { return static_cast<int32_t>(elements_.size()); }
  // A position is ElementAt; a name finds nothing.
  const TJsonBase* ValueByKey(const JsonKey& key) const override;
  // The position: decimal text.
  TJsonNamedValue NameAndValueAt(int32_t index) const override;
  const TJsonBase* ValueAt(int32_t index) const override { return ElementAt(index); }

  // The new element's position, or -1 (nothing appended) for no element or a full list.
  int32_t AppendElement(std::unique_ptr<TJsonBase> element);
  void Reserve(size_t count) { elements_.reserve(count); }

protected:
  void MoveChildrenTo(std::vector<std::unique_ptr<TJsonBase>>& into) override;

private:
  std::pmr::vector<std::unique_ptr<TJsonBase>> elements_;
};

}  // namespace corvane
