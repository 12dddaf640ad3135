#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Conversions between the program's 8-bit texts (code page 936, GBK), wide texts (UTF-16) and
// UTF-8. None of them fails: an invalid or unmapped sequence becomes a replacement character,
// "?" in code page 936 and U+FFFD when decoding UTF-8.

std::u16string AnsiToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view text);

std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);

std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);

// True when the byte starts a double-byte character of code page 936.
bool IsAnsiLeadByte(unsigned char byte);
// True when the two bytes form one double-byte character: a lead byte and a byte that may follow it.
bool IsAnsiDoubleByte(unsigned char lead, unsigned char trail);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool IsWellFormedUtf8(std::string_view text);

}  // namespace corvane
