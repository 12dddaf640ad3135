#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// "下载速度： %.2n KB/S" (code page 936) for bytes received in milliseconds (> 0): kilobytes per
// second with two decimals and thousands separated by ",".
std::string SpeedText(uint32_t bytes, uint32_t milliseconds);

// The status line: the status text padded with blanks to at least 30 bytes, a blank, the speed
// text; both code page 936, the line as wide text.
std::u16string StatusLine(std::string_view status, std::string_view speed);

}  // namespace corvane
