#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Names and strings of a document are kept as CESU-8: each UTF-16 code unit written on its own
// as the one to three bytes that UTF-8 gives a code point of that value. It turns back into the
// very same code units (a surrogate, paired or not, included), compares byte by byte in the
// order of the code units, and reads the same as ASCII for ASCII text, so that most names and
// values are looked up and read without any conversion.

bool IsAsciiBytes(std::string_view bytes);

template <class String>
void AppendCesu8(std::u16string_view wide, String& out) {
  for (const char16_t unit : wide) {
    if (unit < 0x80) {
      out += static_cast<char>(unit);
    } else if (unit < 0x800) {
      out += static_cast<char>(0xC0 | unit >> 6);
      out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | unit >> 12);
      out += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
}

std::string Cesu8Of(std::u16string_view wide);
// The code units of bytes that AppendCesu8 wrote.
std::u16string WideOfCesu8(std::string_view bytes);
// Code page 936 text of such bytes; ASCII is copied as it is.
std::string AnsiOfCesu8(std::string_view bytes);
// The CESU-8 bytes of code page 936 text.
std::string Cesu8OfAnsi(std::string_view ansi);

}  // namespace corvane
