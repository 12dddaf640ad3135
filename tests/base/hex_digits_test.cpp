/*
 * Checks HexDigitValue for all 256 byte values, and that AppendHexByte writes two digits from the
 * chosen digit set.
 */
#include "base/hex_digits.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace corvane {
namespace {

TEST(HexDigits, ValueOfEveryByte) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const std::string lower(1, static_cast<char>(std::tolower(byte)));
    const size_t at = std::string(kLowerHexDigits).find(lower);
    // The expected value is the lowercased byte's position in kLowerHexDigits, so upper and lower
    // letters share a value and every other byte expects -1.
    const int expected = byte != 0 && at != std::string::npos ? static_cast<int>(at) : -1;
    EXPECT_EQ(HexDigitValue(c), expected) << byte;
  }
}

TEST(HexDigits, AppendsTheHighNibbleFirst) {
  std::string text = "%";
  AppendHexByte(text, 0xA5, kUpperHexDigits);
  AppendHexByte(text, 0x0F, kLowerHexDigits);
  EXPECT_EQ(text, "%A50f");
}

}  // namespace
}  // namespace corvane
