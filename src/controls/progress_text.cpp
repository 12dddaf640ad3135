#include "controls/progress_text.h"

#include <array>
#include <charconv>

namespace corvane {

std::string ProgressText(std::string_view caption, int64_t position, int64_t max) {
  const double percent = static_cast<double>(position) / static_cast<double>(max) * 100.0;
  // Room for any double in fixed notation with two decimals.
  std::array<char, 400> digits{};
  const std::to_chars_result written =
      std::to_chars(digits.data(), digits.data() + digits.size(), percent, std::chars_format::fixed, 2);
  std::string text(caption);
  text.append(digits.data(), written.ptr);
  text += '%';
  return text;
}

}  // namespace corvane
