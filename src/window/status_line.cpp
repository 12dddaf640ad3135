/*
 * Formats the download speed text, and joins a status text with it into the wide-text status line.
 */
#include "window/status_line.h"

#include <cstdio>

#include "platform/codepage.h"

namespace corvane {
namespace {

// Two decimals, the integer part grouped by three with ",".
std::string GroupedNumber(double value) {
  char plain[64];
  std::snprintf(plain, sizeof plain, "%.2f", value);
  std::string digits(plain);
  const size_t point = digits.find('.');
  const size_t first = digits.starts_with('-') ? 1 : 0;
  // Inserts a comma three digits left of the point, then three digits left of each new comma,
  // stopping before a leading sign: 1234567.89 becomes 1234,567.89 and then 1,234,567.89.
  for (size_t at = point; at > first + 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

}  // namespace

std::string SpeedText(uint32_t bytes, uint32_t milliseconds) {
  // For example, 524288 bytes in 1000 ms give 512.00; milliseconds must be above zero.
  const double kilobytes_per_second = static_cast<double>(bytes) / milliseconds * 1000.0 / 1024.0;
  return Utf8ToAnsi("下载速度： " + GroupedNumber(kilobytes_per_second) + " KB/S");
}

std::u16string StatusLine(std::string_view status, std::string_view speed) {
  std::string line(status);
  if (line.size() < 30) line.resize(30, ' ');
  line += ' ';
  line += speed;
  return AnsiToWide(line);
}

}  // namespace corvane
