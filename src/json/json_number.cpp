#include "json/json_number.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace corvane {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipDigits(std::string_view text, size_t pos) {
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return pos;
}

// Digits after pos, or nothing when there is not at least one.
std::optional<size_t> RequireDigits(std::string_view text, size_t pos) {
  const size_t end = SkipDigits(text, pos);
  if (end == pos) return std::nullopt;
  return end;
}

#ifdef __MINGW32__
// mingw's from_chars reads a long double at double precision; its C runtime's strtold reads all
// 64 bits of the mantissa (nothing in a Windows build sets a locale, so "." is the decimal point).
std::optional<long double> ReadExtended(std::string_view digits) {
  const std::string text(digits);
  char* end = nullptr;
  errno = 0;
  const long double value = std::strtold(text.c_str(), &end);
  if (errno == ERANGE || end != text.c_str() + text.size()) return std::nullopt;
  return value;
}
#else
std::optional<long double> ReadExtended(std::string_view digits) {
  long double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}
#endif

}  // namespace

std::optional<size_t> MatchJsonNumber(std::string_view text) {
  size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  std::optional<size_t> end = RequireDigits(text, pos);
  if (!end) return std::nullopt;
  if (*end < text.size() && text[*end] == '.') {
    end = RequireDigits(text, *end + 1);
    if (!end) return std::nullopt;
  }
  if (*end < text.size() && (text[*end] == 'e' || text[*end] == 'E')) {
    pos = *end + 1;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    end = RequireDigits(text, pos);
  }
  return end;
}

std::optional<long double> ConvertJsonNumber(std::string_view matched) {
  const bool negative = !matched.empty() && matched.front() == '-';
  if (!matched.empty() && (matched.front() == '+' || negative)) matched.remove_prefix(1);
  // Short integers, the common case, convert exactly without the general routine.
  if (matched.size() <= 18 && matched.find_first_not_of("0123456789") == std::string_view::npos) {
    int64_t whole = 0;
    for (char c : matched) whole = whole * 10 + (c - '0');
    return negative ? -static_cast<long double>(whole) : static_cast<long double>(whole);
  }
  const std::optional<long double> value = ReadExtended(matched);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

}  // namespace corvane
