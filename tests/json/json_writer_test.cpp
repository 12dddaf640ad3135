/*
 * Tests AppendJsonString, which appends UTF-8 text to a buffer as a quoted JSON string. A table of
 * cases checks that only quotes, backslashes and control characters are escaped. It also checks
 * that each result parses back through TJson::ParseDocument to the same text widened by
 * Utf8ToWide. Input that is not well-formed UTF-8 makes the function return false and leave the
 * buffer as it was.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "json/json_parser.h"
#include "json/json_writer.h"
#include "platform/codepage.h"

namespace corvane {
namespace {

struct WriteCase {
  std::string text;      // UTF-8
  std::string expected;  // the JSON string written
};

// Lets gtest name a failing case by its input text instead of printing the struct's raw bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << "text \"" << c.text << "\""; }

class WriteTable : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteTable, EscapesOnlyWhatJsonRequires) {
  // The buffer already holds "[", so the check also shows that the string is appended rather than
  // written over.
  std::string out = "[";
  ASSERT_TRUE(AppendJsonString(out, GetParam().text));
  EXPECT_EQ(out, "[" + GetParam().expected);
}

TEST_P(WriteTable, ParsesBackToTheText) {
  std::string document;
  ASSERT_TRUE(AppendJsonString(document, GetParam().text));
  const std::unique_ptr<TJsonBase> root = TJson::ParseDocument(document);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->KindOf(), JsonKind::jsString);
  // A string root is compared as wide text, so the round trip goes through the parser's own
  // decoding.
  EXPECT_EQ(static_cast<const TJsonString&>(*root).Value(), Utf8ToWide(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WriteTable,
    ::testing::Values(WriteCase{"", "\"\""}, WriteCase{"plain text", "\"plain text\""},
                      WriteCase{"say \"hi\"", "\"say \\\"hi\\\"\""}, WriteCase{"a\\b\\c", "\"a\\\\b\\\\c\""},
                      WriteCase{"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
                      WriteCase{std::string("\x01\x1f\x7f/", 4), "\"\\u0001\\u001f\x7f/\""},
                      WriteCase{std::string("nul\0end", 7), "\"nul\\u0000end\""},
                      WriteCase{"sub\\深\\文件.dat", "\"sub\\\\深\\\\文件.dat\""},
                      WriteCase{"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""}));

TEST(JsonWriter, RefusesTextThatIsNotUtf8) {
  for (const char* text : {"\xFF", "ab\xC3", "\xED\xA0\x80", "\xC0\xAF", "\xB9\xFA"}) {
    std::string out = "kept";
    EXPECT_FALSE(AppendJsonString(out, text)) << text;
    // The buffer starts as "kept", so any partial append of a refused text would show here.
    EXPECT_EQ(out, "kept");
  }
}

}  // namespace
}  // namespace corvane
