/*
 * Reads one JSON value as a plain C++ number, string or flag. Each reader casts through JsonAs, so
 * a null value gives the kind's default and a value of another kind throws EInvalidCast. Numbers
 * are cut toward zero and clamped to the int32 range.
 */
#include "json/json_typed_read.h"

#include <cmath>
#include <limits>

#include "json/json_cesu8.h"

namespace corvane {

int32_t TruncateToInt32(long double number) {
  constexpr auto kMin = std::numeric_limits<int32_t>::min();
  constexpr auto kMax = std::numeric_limits<int32_t>::max();
  // NaN has no integer part and fails every comparison below, so it is caught first and read as 0.
  if (std::isnan(number)) return 0;
  const long double whole = std::trunc(number);
  // Comparing against the limits before the cast keeps out-of-range values away from static_cast:
  // for example, 1e10 gives kMax and -3e9 gives kMin, while -2.7 truncates to -2.
  if (whole <= kMin) return kMin;
  if (whole >= kMax) return kMax;
  return static_cast<int32_t>(whole);
}

int32_t IntOf(const TJsonBase* value) {
  const TJsonNumber* number = JsonAs<TJsonNumber>(value);
  return number ? TruncateToInt32(number->Value()) : 0;
}

std::string TextOf(const TJsonBase* value) {
  const TJsonString* text = JsonAs<TJsonString>(value);
  // The tree keeps CESU-8, which AnsiOfCesu8 turns into the narrow text the header describes.
  return text ? AnsiOfCesu8(text->Cesu8()) : std::string();
}

std::u16string WideTextOf(const TJsonBase* value) {
  const TJsonString* text = JsonAs<TJsonString>(value);
  return text ? text->Value() : std::u16string();
}

long double FloatOf(const TJsonBase* value) {
  const TJsonNumber* number = JsonAs<TJsonNumber>(value);
  return number ? number->Value() : 0;
}

bool FlagOf(const TJsonBase* value) {
  const TJsonBoolean* flag = JsonAs<TJsonBoolean>(value);
  return flag && flag->Value();
}

}  // namespace corvane
