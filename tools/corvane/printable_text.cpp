#include "corvane/printable_text.h"

namespace corvane::tool {

std::string PrintableText(const std::string& utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(utf8.size());
  for (const unsigned char byte : utf8) {
    if (byte == '\\') {
      text += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    } else {
      text += static_cast<char>(byte);
    }
  }
  return text;
}

}  // namespace corvane::tool
