/*
 * Converts text between code page 936, UTF-16 and UTF-8. The 936 tables are built once on first
 * use: ASCII is fixed, the rest is read from the system, and a reverse map from UTF-16 unit to 936
 * code is derived from them. AnsiToWide and WideToAnsi use those tables, UTF-8 is encoded and
 * decoded by hand, and the combined conversions pass through UTF-16. Unmappable input becomes '?'
 * on the 936 side and U+FFFD on the Unicode side.
 */
#include "platform/codepage.h"

#include <array>
#include <cstdint>
#include <memory>

#include "platform/cp936_tables.h"

namespace corvane {
namespace {

constexpr char16_t kAnsiReplacement = u'?';
constexpr char16_t kUnicodeReplacement = 0xFFFD;

// ASCII is fixed; the rest comes from the system, and the reverse direction is derived from it.
std::unique_ptr<Cp936Tables> BuildTables() {
  auto tables = std::make_unique<Cp936Tables>();
  for (unsigned b = 0; b < 0x80; ++b) tables->single[b] = static_cast<char16_t>(b);
  ReadCp936FromSystem(*tables);
  for (unsigned b = 0; b < 0x100; ++b) {
    const char16_t wide = tables->single[b];
    // Single bytes are entered first and an entry is never overwritten, so a unit reachable both
    // by a byte and by a pair encodes as the byte.
    if (wide && !tables->from_wide[wide]) tables->from_wide[wide] = static_cast<uint16_t>(b);
  }
  for (unsigned index = 0; index < tables->pairs.size(); ++index) {
    const char16_t wide = tables->pairs[index];
    if (!wide || tables->from_wide[wide]) continue;
    // The pair table is laid out row by row, by lead byte and then by trail byte, the same
    // indexing AnsiToWide uses.
    const unsigned lead = kCp936FirstLead + index / kCp936TrailCount, trail = kCp936FirstTrail + index % kCp936TrailCount;
    // Lead in the high byte, trail in the low, so WideToAnsi tells pairs from single bytes by code
    // > 0xFF.
    tables->from_wide[wide] = static_cast<uint16_t>(lead << 8 | trail);
  }
  return tables;
}

const Cp936Tables& Tables() {
  // A function-local static, so the tables are built once even when first callers race, as the
  // language guarantees.
  static const std::unique_ptr<Cp936Tables> tables = BuildTables();
  return *tables;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // Two bytes for U+0080 to U+07FF: U+00E9 gives 0xC3 0xA9.
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // Surrogate pair: U+1F600 minus 0x10000 is 0xF600, which gives 0xD83D and then 0xDE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 | cp >> 10);
    out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
  }
}

// Decodes one UTF-8 sequence at text[pos]. On an ill-formed sequence it consumes the longest
// valid prefix (at least one byte) and yields U+FFFD, the usual "maximal subpart" rule.
struct Decoded {
  char32_t cp;
  size_t length;
  bool valid;
};

Decoded DecodeUtf8(std::string_view text, size_t pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(pos);
  if (lead < 0x80) return {lead, 1, true};
  size_t need;
  unsigned low = 0x80, high = 0xBF;
  char32_t cp;
  // 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 and above would pass
  // U+10FFFF, so these fall to the invalid branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, cp = lead & 0x0F;
    // The narrowed range for the second byte rejects overlong forms (E0, F0), UTF-16 surrogates
    // (ED) and values above U+10FFFF (F4).
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kUnicodeReplacement, 1, false};
  }
  size_t length = 1;
  for (; length <= need; ++length) {
    // A sequence cut off by the end of the text consumes the lead byte and the continuation bytes
    // already accepted.
    if (pos + length >= text.size()) return {kUnicodeReplacement, length, false};
    const unsigned next = byte(pos + length);
    if (next < low || next > high) return {kUnicodeReplacement, length, false};
    // Only the first continuation byte has a narrowed range; the later ones take the full 0x80 to
    // 0xBF.
    low = 0x80, high = 0xBF;
    cp = cp << 6 | (next & 0x3F);
  }
  return {cp, length, true};
}

}  // namespace

bool IsAnsiLeadByte(unsigned char byte) { return byte >= kCp936FirstLead && byte <= kCp936LastLead; }

bool IsAnsiDoubleByte(unsigned char lead, unsigned char trail) { return IsAnsiLeadByte(lead) && IsCp936TrailByte(trail); }

std::u16string AnsiToWide(std::string_view text) {
  const Cp936Tables& tables = Tables();
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    // A zero byte stays a zero unit rather than ending the text.
    if (byte == 0) {
      out += u'\0';
    } else if (!IsAnsiLeadByte(byte)) {
      const char16_t wide = tables.single[byte];
      out += wide ? wide : kAnsiReplacement;
    } else if (i + 1 < text.size() && IsCp936TrailByte(static_cast<unsigned char>(text[i + 1]))) {
      const unsigned trail = static_cast<unsigned char>(text[++i]);
      const char16_t wide = tables.pairs[(byte - kCp936FirstLead) * kCp936TrailCount + (trail - kCp936FirstTrail)];
      out += wide ? wide : kAnsiReplacement;
    } else {
      out += kAnsiReplacement;  // a lead byte without its trail byte
    }
  }
  return out;
}

std::string WideToAnsi(std::u16string_view text) {
  const Cp936Tables& tables = Tables();
  std::string out;
  out.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t wide = text[i];
    if (wide == 0) {
      out += '\0';
      continue;
    }
    if (wide >= 0xD800 && wide <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;  // a character outside the basic plane has no code in 936
      out += static_cast<char>(kAnsiReplacement);
      continue;
    }
    const uint16_t code = tables.from_wide[wide];
    // A unit with no entry in the reverse map finds 0 and is written as '?'.
    if (code == 0) {
      out += static_cast<char>(kAnsiReplacement);
    } else if (code > 0xFF) {
      out += static_cast<char>(code >> 8);
      out += static_cast<char>(code & 0xFF);
    } else {
      out += static_cast<char>(code);
    }
  }
  return out;
}

std::u16string Utf8ToWide(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const Decoded d = DecodeUtf8(text, pos);
    AppendUtf16(out, d.cp);
    pos += d.length;
  }
  return out;
}

std::string WideToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200, which is U+1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kUnicodeReplacement;  // an unpaired surrogate
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::string AnsiToUtf8(std::string_view text) { return WideToUtf8(AnsiToWide(text)); }
std::string Utf8ToAnsi(std::string_view text) { return WideToAnsi(Utf8ToWide(text)); }

// Uses the same decoder as Utf8ToWide, so text that passes here converts without any replacement
// being inserted.
bool IsWellFormedUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const Decoded d = DecodeUtf8(text, pos);
    if (!d.valid) return false;
    pos += d.length;
  }
  return true;
}

}  // namespace corvane
