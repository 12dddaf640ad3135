#include "json/json_string_decoder.h"

#include <algorithm>
#include <cstring>

#include "json/json_cesu8.h"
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

bool HasFourByteForms(std::string_view utf8) {
  return std::any_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xF0; });
}

void DecodeUtf8OrEmpty(std::string_view bytes, std::pmr::string& out) {
  // Well-formed UTF-8 of the basic plane is its own CESU-8: ASCII above all, the common case.
  if (IsAsciiBytes(bytes)) {
    out.assign(bytes);
  } else if (!IsWellFormedUtf8(bytes)) {
    out.clear();
  } else if (!HasFourByteForms(bytes)) {
    out.assign(bytes);
  } else {
    out.clear();
    AppendCesu8(Utf8ToWide(bytes), out);
  }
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

void DecodeJsonString(std::string_view raw, std::string& scratch, std::pmr::string& out) {
  if (raw.find('\\') == std::string_view::npos) {
    DecodeUtf8OrEmpty(raw, out);
    return;
  }
  scratch.clear();
  Unescape(raw, scratch);
  DecodeUtf8OrEmpty(scratch, out);
}

}  // namespace corvane
