// Names are kept as 8-bit text: every spelling of a name in a document, and every way of asking
// for it, must still meet on the same UTF-16 code units.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "json/json_cesu8.h"
#include "json/json_object.h"
#include "json/json_parser.h"

namespace corvane {
namespace {

struct NameCase {
  std::string document;
  std::optional<std::string> ansi_name;  // asked by FindName (code page 936), when it has one
  std::u16string wide_name;              // asked by FindWideName
  int32_t position;                      // expected of both; -1: not found
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << "document " << c.document; }

class NameLookup : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameLookup, FindsTheFirstPairOfTheName) {
  const NameCase& c = GetParam();
  const auto root = TJson::ParseDocument(c.document);
  const TJsonObject* object = JsonAs<TJsonObject>(root.get());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->FindWideName(c.wide_name), c.position);
  EXPECT_EQ(object->ValueByWideName(c.wide_name), c.position < 0 ? nullptr : object->ValueAt(c.position));
  if (!c.ansi_name) return;
  EXPECT_EQ(object->FindName(*c.ansi_name), c.position);
  EXPECT_EQ(object->ValueByName(*c.ansi_name), object->ValueByWideName(c.wide_name));
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, NameLookup,
    ::testing::Values(
        NameCase{R"({"File":1})", "File", u"File", 0}, NameCase{R"({"File":1})", "file", u"file", -1},
        NameCase{R"({"\u0046ile":1})", "File", u"File", 0},
        NameCase{R"({"a\"b":1,"a\\b":2})", "a\\b", u"a\\b", 1},
        NameCase{R"({"x":0,"\u4e2d":1})", "\xD6\xD0", u"\u4e2d", 1},
        NameCase{"{\"x\":0,\"\xE4\xB8\xAD\":1}", "\xD6\xD0", u"\u4e2d", 1},
        // The euro sign is one byte in code page 936 and three in UTF-8.
        NameCase{"{\"\xE2\x82\xAC\":1}", "\x80", u"\u20ac", 0},
        // Outside the basic plane: an escaped surrogate pair and the four UTF-8 bytes are one name.
        NameCase{"{\"\\ud83d\\ude00\":1,\"\xF0\x9F\x98\x80\":2}", std::nullopt, u"\U0001F600", 0},
        NameCase{R"({"\ud83d":1})", std::nullopt, u"\ufffd", 0},
        // Repeats, however spelled, keep the first position.
        NameCase{R"({"k":1,"\u006b":2,"k":3})", "k", u"k", 0},
        NameCase{"{\"\xE4\xB8\xAD\":1,\"\\u4e2d\":2}", "\xD6\xD0", u"\u4e2d", 0},
        // Code page 936 text that is no character asks for "?", as its conversion gives.
        NameCase{R"({"?":1})", "\xD6", u"?", 0},
        // A name that is not UTF-8 reads as the empty name, which is never found.
        NameCase{"{\"\xD6\xD0\":1}", "\xD6\xD0", u"\u4e2d", -1}, NameCase{"{\"\":1}", "", u"", -1}));

TEST(NameLookup, VisitingGivesNamesInCodePage936) {
  const auto root = TJson::ParseDocument("{\"\\u4e2d\":1,\"\\ud83d\\ude00\":2,\"a\":3}");
  const auto& object = *JsonAs<TJsonObject>(root.get());
  EXPECT_EQ(object.NameAndValueAt(0).name, "\xD6\xD0");
  EXPECT_EQ(object.NameAndValueAt(1).name, "?");
  EXPECT_EQ(object.NameAndValueAt(2).name, "a");
  EXPECT_EQ(object.PairNameAt(1), u"\U0001F600");
}

// What the tree keeps must give back exactly the code units it was given, in their order.
TEST(Cesu8, KeepsCodeUnitsAndTheirOrder) {
  const std::u16string high(1, char16_t{0xD800}), low(1, char16_t{0xDFFF});
  const std::u16string texts[] = {u"",       u"a",       u"A",      u"a ",          u"\u007f", u"\u0080",
                                  u"\u00e9", u"\u07ff", u"\u0800", u"\u4e2d",      u"\uffff", u"\ue000",
                                  high,      low,       low + high, u"\U0001F600x", u"x" + high};
  for (const std::u16string& a : texts) {
    EXPECT_EQ(WideOfCesu8(Cesu8Of(a)), a);
    for (const std::u16string& b : texts) {
      const int units = a.compare(b);
      const int bytes = Cesu8Of(a).compare(Cesu8Of(b));
      EXPECT_EQ(units < 0, bytes < 0);
      EXPECT_EQ(units == 0, bytes == 0);
    }
  }
}

}  // namespace
}  // namespace corvane
