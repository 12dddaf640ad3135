// Dotted IPv4 texts read and written alike on every system (the system's own readers differ).
#include <cctype>
#include <cstdio>

#include "platform/udp_socket.h"

namespace corvane {
namespace {

constexpr uint64_t kMaxValue = 0xFFFFFFFFu;

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

}  // namespace

// The forms inet_aton reads: one to four parts, each decimal, octal (leading 0) or hexadecimal
// (leading 0x); the last part fills the bytes the others left. Anything after a blank is ignored.
std::optional<uint32_t> ParseDottedIpv4(const std::string& text) {
  uint64_t parts[4] = {};
  size_t count = 0;
  size_t i = 0;
  const auto at = [&](size_t k) { return k < text.size() ? text[k] : '\0'; };
  for (;;) {
    if (!std::isdigit(static_cast<unsigned char>(at(i)))) return std::nullopt;
    int base = 10;
    bool digits = false;
    if (at(i) == '0') {
      ++i;
      if (at(i) == 'x' || at(i) == 'X') {
        base = 16;
        ++i;
      } else {
        base = 8;
        digits = true;
      }
    }
    uint64_t value = 0;
    for (int digit = DigitValue(at(i)); digit < base; digit = DigitValue(at(++i))) {
      value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
      if (value > kMaxValue) return std::nullopt;
      digits = true;
    }
    if (!digits) return std::nullopt;
    if (at(i) != '.') {
      parts[count++] = value;
      break;
    }
    if (count == 3 || value > 0xFF) return std::nullopt;
    parts[count++] = value;
    ++i;
  }
  if (at(i) != '\0' && !std::isspace(static_cast<unsigned char>(at(i)))) return std::nullopt;
  // Every part but the last is one byte; the last takes the bytes left.
  const uint64_t last_limit = kMaxValue >> (8 * (count - 1));
  if (parts[count - 1] > last_limit) return std::nullopt;
  uint64_t address = parts[count - 1];
  for (size_t k = 0; k + 1 < count; ++k) address |= parts[k] << (24 - 8 * k);
  return static_cast<uint32_t>(address);
}

std::string DottedIpv4Text(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu,
                (address >> 8) & 0xFFu, address & 0xFFu);
  return text;
}

}  // namespace corvane
