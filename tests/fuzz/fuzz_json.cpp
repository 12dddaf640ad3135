// Parses arbitrary bytes and reads every value of the result through every getter.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/json_list.h"
#include "json/json_object.h"
#include "json/json_parser.h"
#include "platform/codepage.h"

namespace corvane {
namespace {

template <class Read>
void IgnoringInvalidCast(Read read) {
  try {
    read();
  } catch (const EInvalidCast&) {
  }
}

void ReadAt(const TJsonCustomList& container, int32_t index) {
  IgnoringInvalidCast([&] { container.IntAt(index); });
  IgnoringInvalidCast([&] { container.TextAt(index); });
  IgnoringInvalidCast([&] { container.WideTextAt(index); });
  IgnoringInvalidCast([&] { container.FloatAt(index); });
  IgnoringInvalidCast([&] { container.FlagAt(index); });
  container.NameAndValueAt(index);
}

void ReadByName(const TJsonObject& object, int32_t index) {
  const std::u16string& wide_name = object.PairNameAt(index);
  // The index must agree with the pairs: the first pair of that name, never a later one.
  const int32_t found = object.FindWideName(wide_name);
  if (!wide_name.empty() && (found < 0 || found > index || object.PairNameAt(found) != wide_name)) __builtin_trap();
  const std::string name = WideToAnsi(wide_name);
  object.FindName(name);
  object.ValueByKey(std::string_view(name));
  IgnoringInvalidCast([&] { object.IntByName(name); });
  IgnoringInvalidCast([&] { object.TextByName(name); });
  IgnoringInvalidCast([&] { object.WideTextByName(name); });
  IgnoringInvalidCast([&] { object.FlagByName(name); });
}

// Each value is walked once, through the children that its container owns.
void Walk(const TJsonBase& value) {
  value.KindName();
  const auto* container = dynamic_cast<const TJsonCustomList*>(&value);
  if (!container) return;
  const auto* object = dynamic_cast<const TJsonObject*>(container);
  // An AA tree of n names is at most 2 log2(n + 1) nodes high.
  if (object && object->NameIndexHeight() > 2 * std::ceil(std::log2(object->ElementCount() + 1.0))) __builtin_trap();
  int32_t visits = 0;
  container->VisitElements([&](const std::string&, const TJsonBase&, bool&) { ++visits; });
  if (visits > container->ElementCount()) __builtin_trap();
  for (int32_t index = -1; index <= container->ElementCount(); ++index) {
    ReadAt(*container, index);
    container->ValueByKey(index);
    if (object) ReadByName(*object, index);
  }
  for (int32_t index = 0; index < container->ElementCount(); ++index) {
    const TJsonBase* child = container->ElementAt(index);
    if (object) child = static_cast<const TJsonPair*>(child)->Value();
    if (child) Walk(*child);
  }
}

}  // namespace
}  // namespace corvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto root = corvane::TJson::ParseDocument(std::string_view(reinterpret_cast<const char*>(data), size));
  if (root) corvane::Walk(*root);
  return 0;
}
