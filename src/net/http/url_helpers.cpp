/*
 * Encodes text for URLs and headers. PercentEncode converts to UTF-8 first and then escapes byte
 * by byte. Base64Text packs each three input bytes into four alphabet characters.
 */
#include "net/http/url_helpers.h"

#include <cstdint>

#include "base/hex_digits.h"
#include "platform/codepage.h"

namespace corvane {
namespace {

bool CopiedAsIs(unsigned char byte) {
  if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
    return true;
  }
  switch (byte) {
    case '-': case '.': case '/': case '_': case '&': case '=': case '?':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string PercentEncode(std::string_view text, bool space_as_plus) {
  const std::string utf8 = AnsiToUtf8(text);
  std::string encoded;
  encoded.reserve(utf8.size());
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == ' ') {
      encoded += space_as_plus ? "+" : "%20";
    } else if (CopiedAsIs(byte)) {
      encoded += c;
    } else {
      encoded += '%';
      // Escaping follows the UTF-8 conversion, so one multi-byte character becomes several %XX
      // groups.
      AppendHexByte(encoded, byte, kUpperHexDigits);
    }
  }
  return encoded;
}

std::string Base64Text(std::string_view text) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  encoded.reserve((text.size() + 2) / 3 * 4);
  for (size_t i = 0; i < text.size(); i += 3) {
    const size_t count = text.size() - i < 3 ? text.size() - i : 3;
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) {
      group <<= 8;
      if (k < count) group |= static_cast<unsigned char>(text[i + k]);
    }
    for (size_t k = 0; k < 4; ++k) {
      // A short last group is zero-filled. From count input bytes only count + 1 characters are
      // taken, and the rest are "=". The single byte "M" gives "TQ==".
      encoded += k <= count ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
  }
  return encoded;
}

}  // namespace corvane
