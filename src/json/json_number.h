#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace corvane {

// The length of the number at the start of text: an optional sign, digits, optionally "."
// and digits, optionally "e" or "E", an optional sign and digits. Nothing when there is none.
std::optional<size_t> MatchJsonNumber(std::string_view text);

// The value of a matched number, "." being the decimal separator whatever the locale.
// Nothing when it does not convert (out of range).
std::optional<long double> ConvertJsonNumber(std::string_view matched);

}  // namespace corvane
