/*
 * Reads and writes INI values through GetProfileText and WriteProfileText, with integers and flags
 * going through text. Integers accept leading blanks, a sign and a "$" prefix for hexadecimal, and
 * any text they reject yields the caller's fallback; flags are integers where nonzero is true.
 * Every write that fails throws EIniWriteError.
 */
#include "config/ini_values.h"


#include "base/hex_digits.h"
#include "platform/ini_profile.h"

namespace corvane {
std::optional<int32_t> ParseIniInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  // Text with no digits after the prefixes, as in "", "-" or "$", is rejected, as is any byte that
  // is not a digit, trailing blanks included.
  if (i == text.size()) return std::nullopt;
  // Hexadecimal texts cover the whole 32-bit pattern ("$FFFFFFFF" is -1); decimal ones the signed range.
  const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = hex ? HexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Checking after each digit keeps value below 2^36, so it never overflows.
    if (value > limit) return std::nullopt;
  }
  const uint32_t bits = static_cast<uint32_t>(value);
  // "-1" becomes 0u - 1, the pattern of -1; "-2147483648" passes the negative limit and gives the
  // smallest int32_t.
  return static_cast<int32_t>(negative ? 0u - bits : bits);
}

std::string ReadIniText(std::string_view path, std::string_view section, std::string_view key,
                        std::string_view fallback) {
  return GetProfileText(path, section, key, fallback);
}

int32_t ReadIniInteger(std::string_view path, std::string_view section, std::string_view key, int32_t fallback) {
  std::string text = GetProfileText(path, section, key, "");
  // "0x1F" is read as "$1F", which is 31.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.replace(0, 2, "$");
  return ParseIniInteger(text).value_or(fallback);
}

bool ReadIniFlag(std::string_view path, std::string_view section, std::string_view key, bool fallback) {
  return ReadIniInteger(path, section, key, fallback ? 1 : 0) != 0;
}

void WriteIniText(std::string_view path, std::string_view section, std::string_view key, std::string_view value) {
  if (!WriteProfileText(path, section, key, value)) {
    throw EIniWriteError("Unable to write to " + std::string(path));
  }
}

void WriteIniInteger(std::string_view path, std::string_view section, std::string_view key, int32_t value) {
  WriteIniText(path, section, key, std::to_string(value));
}

void WriteIniFlag(std::string_view path, std::string_view section, std::string_view key, bool value) {
  WriteIniText(path, section, key, value ? "1" : "0");
}

}  // namespace corvane
