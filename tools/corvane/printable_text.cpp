#include "corvane/printable_text.h"

#include "base/hex_digits.h"

namespace corvane::tool {
namespace {

bool IsEscaped(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

std::string PrintableText(const std::string& utf8) {
  std::string text;
  text.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(utf8[i]);
    if (byte == '\\') {
      // Doubled only where it could be read as the start of an escape, so that Windows paths show
      // as they are.
      const unsigned char next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : ' ';
      text += next == 'x' || next == '\\' || IsEscaped(next) ? "\\\\" : "\\";
    } else if (IsEscaped(byte)) {
      text += "\\x";
      AppendHexByte(text, byte, kLowerHexDigits);
    } else {
      text += static_cast<char>(byte);
    }
  }
  return text;
}

}  // namespace corvane::tool
