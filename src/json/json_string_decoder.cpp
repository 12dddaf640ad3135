#include "json/json_string_decoder.h"

#include <algorithm>
#include <cstring>

#include "json/json_parse_error.h"
#include "platform/codepage.h"

namespace corvane {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of "\uXXXX" whose hex digits start at raw[pos].
char16_t ReadHexUnit(std::string_view raw, size_t pos) {
  constexpr const char* kBadEscape = "\\u escape without four hexadecimal digits";
  if (raw.size() < pos + 4) throw EJsonParseError(kBadEscape);
  unsigned unit = 0;
  for (size_t i = pos; i < pos + 4; ++i) {
    const int digit = HexValue(raw[i]);
    if (digit < 0) throw EJsonParseError(kBadEscape);
    unit = unit << 4 | static_cast<unsigned>(digit);
  }
  return static_cast<char16_t>(unit);
}

// The byte that a one-letter escape stands for, or 0 for a letter that drops the escape.
char SimpleEscapeByte(char letter) {
  switch (letter) {
    case '"': case '\'': case '/': case '\\': return letter;
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
  }
}

// Unescapes raw into out as UTF-8 bytes. Consecutive "\u" escapes are written together, so a
// surrogate pair becomes its four-byte character.
void Unescape(std::string_view raw, std::string& out) {
  std::u16string units;
  const auto flush_units = [&] {
    if (units.empty()) return;
    out += WideToUtf8(units);
    units.clear();
  };
  for (size_t pos = 0; pos < raw.size();) {
    if (raw[pos] != '\\') {
      flush_units();
      const size_t run_end = std::min(raw.find('\\', pos), raw.size());
      out.append(raw.substr(pos, run_end - pos));
      pos = run_end;
      continue;
    }
    const char letter = pos + 1 < raw.size() ? raw[pos + 1] : '\0';
    if (letter == 'u') {
      units += ReadHexUnit(raw, pos + 2);
      pos += 6;
      continue;
    }
    flush_units();
    if (const char byte = SimpleEscapeByte(letter)) out += byte;
    pos += 2;
  }
  flush_units();
}

bool IsAscii(std::string_view bytes) {
  unsigned char any = 0;
  for (const char c : bytes) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

std::u16string DecodeUtf8OrEmpty(std::string_view bytes) {
  // ASCII reads the same in UTF-8 and UTF-16; most names and values take this short way.
  if (IsAscii(bytes)) return std::u16string(bytes.begin(), bytes.end());
  if (!IsWellFormedUtf8(bytes)) return {};
  return Utf8ToWide(bytes);
}

}  // namespace

std::optional<size_t> FindStringEnd(std::string_view text, size_t start) {
  size_t quote = text.find('"', start);
  size_t scan = start;
  // The quote is searched again only once the scan has passed it, so many escapes stay linear.
  while (quote != std::string_view::npos) {
    const void* backslash = std::memchr(text.data() + scan, '\\', quote - scan);
    if (!backslash) return quote;
    scan = static_cast<size_t>(static_cast<const char*>(backslash) - text.data()) + 2;
    if (scan > quote) quote = scan < text.size() ? text.find('"', scan) : std::string_view::npos;
  }
  return std::nullopt;
}

std::u16string DecodeJsonString(std::string_view raw, std::string& scratch) {
  if (raw.find('\\') == std::string_view::npos) return DecodeUtf8OrEmpty(raw);
  scratch.clear();
  Unescape(raw, scratch);
  return DecodeUtf8OrEmpty(scratch);
}

}  // namespace corvane
