/*
 * Converts between UTF-16 code units, CESU-8 bytes and code page 936 text, going through the
 * platform's code page helpers. Text that is all ASCII is identical in all three forms, so the
 * conversions to and from code page 936 copy it as it is and skip both conversions.
 */
#include "json/json_cesu8.h"

#include "platform/codepage.h"

namespace corvane {

bool IsAsciiBytes(std::string_view bytes) {
  unsigned char any = 0;
  for (const char c : bytes) any |= static_cast<unsigned char>(c);
  // The OR of all the bytes has its top bit set exactly when some byte is 0x80 or above. An empty
  // input counts as ASCII.
  return any < 0x80;
}

std::string Cesu8Of(std::u16string_view wide) {
  std::string bytes;
  // One byte per code unit is the least possible, and it is exact for ASCII.
  bytes.reserve(wide.size());
  AppendCesu8(wide, bytes);
  return bytes;
}

std::u16string WideOfCesu8(std::string_view bytes) {
  std::u16string wide;
  wide.reserve(bytes.size());
  // The lead byte gives the length: below 0x80 one byte, below 0xE0 two, otherwise three, each
  // following byte adding its low six bits. For example, E4 B8 AD gives 0x4E2D. The input is
  // expected to be bytes that AppendCesu8 wrote.
  for (size_t pos = 0; pos < bytes.size();) {
    const unsigned lead = static_cast<unsigned char>(bytes[pos]);
    const auto trail = [&](size_t at) { return static_cast<unsigned char>(bytes[at]) & 0x3Fu; };
    if (lead < 0x80) {
      wide += static_cast<char16_t>(lead);
      pos += 1;
    } else if (lead < 0xE0) {
      wide += static_cast<char16_t>((lead & 0x1F) << 6 | trail(pos + 1));
      pos += 2;
    } else {
      wide += static_cast<char16_t>((lead & 0x0F) << 12 | trail(pos + 1) << 6 | trail(pos + 2));
      pos += 3;
    }
  }
  return wide;
}

std::string AnsiOfCesu8(std::string_view bytes) {
  if (IsAsciiBytes(bytes)) return std::string(bytes);
  return WideToAnsi(WideOfCesu8(bytes));
}

std::string Cesu8OfAnsi(std::string_view ansi) {
  // Code page 936 decodes ASCII to itself.
  if (IsAsciiBytes(ansi)) return std::string(ansi);
  return Cesu8Of(AnsiToWide(ansi));
}

}  // namespace corvane
