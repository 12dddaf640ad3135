#include "corvane/printable_text.h"

#include "base/hex_digits.h"

namespace corvane::tool {

std::string PrintableText(const std::string& utf8) {
  std::string text;
  text.reserve(utf8.size());
  for (const unsigned char byte : utf8) {
    if (byte == '\\') {
      text += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      text += "\\x";
      AppendHexByte(text, byte, kLowerHexDigits);
    } else {
      text += static_cast<char>(byte);
    }
  }
  return text;
}

}  // namespace corvane::tool
