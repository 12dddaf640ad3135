#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct AnsiCase {
  std::string ansi;
  std::u16string wide;
  std::string utf8;
};

TEST(CodePage, ConvertsBetweenGbkUtf16AndUtf8) {
  const AnsiCase cases[] = {
      {"", u"", ""},
      {"plain ascii 123", u"plain ascii 123", "plain ascii 123"},
      {"\xD6\xD0", u"\u4E2D", "\xE4\xB8\xAD"},
      {"\xCE\xC4\xBC\xFE.txt", u"\u6587\u4EF6.txt", "\xE6\x96\x87\xE4\xBB\xB6.txt"},
      {"\x80", u"\u20AC", "\xE2\x82\xAC"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      // A trail byte with the value of "\" stays inside its character.
      {"\x81\x5C", u"\u4E57", "\xE4\xB9\x97"},
  };
  for (const AnsiCase& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(AnsiToWide(c.ansi), c.wide);
    EXPECT_EQ(WideToAnsi(c.wide), c.ansi);
    EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8);
    EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi);
  }
}

TEST(CodePage, InvalidGbkBecomesQuestionMarks) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"\xD6", u"?"},             // lead byte cut off at the end
      {"\xD6 x", u"? x"},         // lead byte followed by a byte that cannot trail
      {"a\xD6\x7F", u"a?\x7F"},   // 0x7F is never a trail byte
      {"\xFF", u"?"},             // unmapped single byte
  };
  for (const auto& [ansi, wide] : cases) {
    EXPECT_EQ(AnsiToWide(ansi), wide) << ansi;
  }
}

TEST(CodePage, UnmappableWideTextBecomesQuestionMarks) {
  EXPECT_EQ(WideToAnsi(u"\U0001F600x"), "?x");   // outside the basic plane
  EXPECT_EQ(WideToAnsi(u"\u0E01"), "?");          // Thai has no GBK code
  EXPECT_EQ(WideToAnsi(std::u16string(1, char16_t(0xD800))), "?");
}

TEST(CodePage, IllFormedUtf8BecomesReplacementCharacters) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"\xC0\xAF", u"\uFFFD\uFFFD"},              // overlong "/"
      {"\xE4\xB8", u"\uFFFD"},                    // truncated sequence: one replacement
      {"\xE4\xB8x", u"\uFFFDx"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},    // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\x80", u"\uFFFD"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  for (const auto& [utf8, wide] : cases) {
    EXPECT_EQ(Utf8ToWide(utf8), wide);
    EXPECT_EQ(IsWellFormedUtf8(utf8), wide.find(u'\uFFFD') == std::u16string::npos);
  }
  EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(CodePage, EveryMappedDoubleByteCharacterRoundTrips) {
  int mapped = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const std::u16string wide = AnsiToWide(pair);
      ASSERT_EQ(wide.size(), 1u);
      if (wide == u"?") continue;
      ++mapped;
      EXPECT_EQ(WideToAnsi(wide), pair) << std::hex << lead << " " << trail;
    }
  }
  EXPECT_GT(mapped, 21000);  // GBK has 21886 double-byte codes
}

}  // namespace
}  // namespace corvane
