#pragma once

#include <cstdint>
#include <string>

#include "json/json_value.h"

namespace corvane {

// Reading one value as a given kind. A null value gives the kind's default (0, empty, false);
// a value of another kind raises EInvalidCast.

// A number cut toward zero to its integer part; beyond the 32-bit range it saturates.
int32_t IntOf(const TJsonBase* value);
// A string in code page 936.
std::string TextOf(const TJsonBase* value);
std::u16string WideTextOf(const TJsonBase* value);
long double FloatOf(const TJsonBase* value);
bool FlagOf(const TJsonBase* value);

int32_t TruncateToInt32(long double number);

}  // namespace corvane
