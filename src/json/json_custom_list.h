#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "json/json_value.h"

namespace corvane {

// One step of visiting: the element's name (code page 936) and its value (null: skipped).
struct TJsonNamedValue {
  std::string name;
  const TJsonBase* value = nullptr;
};

// Called for each visited element; clearing `continue_visit` stops the visit after this call.
using TJsonVisitor =
    std::function<void(const std::string& name, const TJsonBase& value, bool& continue_visit)>;

class TJsonArena;

// Common base of list and object, which own their children in document order.
class TJsonCustomList : public TJsonBase {
public:
  TJsonCustomList();
  ~TJsonCustomList() override;

  // Children beyond this count are refused.
  static constexpr size_t kMaxElements = 0x7FFFFFFF;

  virtual TJsonNamedValue NameAndValueAt(int32_t index) const = 0;
  // The value that the typed getters and visiting read at a position, or null.
  virtual const TJsonBase* ValueAt(int32_t index) const = 0;

  // Typed getters by position; out of range gives the default, another kind EInvalidCast.
  int32_t IntAt(int32_t index) const;
  std::string TextAt(int32_t index) const;
  std::u16string WideTextAt(int32_t index) const;
  long double FloatAt(int32_t index) const;
  bool FlagAt(int32_t index) const;

  // Visits the elements in order; without a visitor nothing happens.
  void VisitElements(const TJsonVisitor& visitor) const;

  // The root of a parsed document keeps the arena that everything below it lives in; it is freed
  // once the children are gone.
  void KeepArena(std::unique_ptr<TJsonArena> arena);

private:
  std::unique_ptr<TJsonArena> arena_;
};

}  // namespace corvane
