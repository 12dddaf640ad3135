#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// The caption followed by position / max × 100 with two decimals and a percent sign, always
// with "." as decimal separator whatever the locale ("37.50%"). max must be positive.
std::string ProgressText(std::string_view caption, int64_t position, int64_t max);

}  // namespace corvane
