/*
 * Table-driven parsing tests: each document's root is described with DescribeJson and compared
 * with the expected text, where "(none)" means the parse failed. Two further tests cover the
 * document size limit and the precision kept for numbers.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/json_parser.h"
#include "json_describe.h"

namespace corvane {
namespace {

struct ParseCase {
  std::string document;
  std::string expected;  // DescribeJson of the root
};

// Quotes the document so leading and trailing blanks show in a failure.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << "document \"" << c.document << "\""; }

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

// The parsed root is a temporary and lives until the comparison has used its description.
TEST_P(ParseTable, GivesTheExpectedRoot) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(test::DescribeJson(TJson::ParseDocument(c.document).get()), c.expected);
}

// The UTF-8 byte order mark; the truncated two-byte form in the first group fails to parse.
const std::string kBom = "\xEF\xBB\xBF";

// Examples of the rules: "[1,2,]" accepts the trailing comma but "[1,,2]" fails; "1e99999" fails
// even inside a list; an escaped quote does not close a string, so "\"a\\\"" fails; and an object
// name that is not UTF-8 becomes empty, giving {:1}.
INSTANTIATE_TEST_SUITE_P(
    Documents, ParseTable,
    ::testing::Values(
        // Empty input and the byte order mark.
        ParseCase{"", "(none)"}, ParseCase{kBom, "(none)"}, ParseCase{kBom + " \r\n", "(none)"},
        ParseCase{kBom + "[1]", "[1]"}, ParseCase{"\xEF\xBB", "(none)"},
        // Every byte below 0x21 is a blank.
        ParseCase{" \t\r\n\x01\x1f 7", "7"}, ParseCase{std::string("[\0 1]", 5), "[1]"},
        // Literals: lower case only, the byte after them not examined.
        ParseCase{"true", "true"}, ParseCase{"false", "false"}, ParseCase{"null", "null"},
        ParseCase{"TRUE", "(none)"}, ParseCase{"Null", "(none)"}, ParseCase{"[tru]", "(none)"},
        ParseCase{"trueX", "true"}, ParseCase{"[truefalse null]", "[true,false,null]"},
        // Numbers.
        ParseCase{"+5", "5"}, ParseCase{"-0.5e+2", "-50"}, ParseCase{"007", "7"}, ParseCase{"1E2", "100"},
        ParseCase{"2.5e-1", "0.25"}, ParseCase{".5", "(none)"}, ParseCase{"1.", "(none)"},
        ParseCase{"-", "(none)"}, ParseCase{"+", "(none)"}, ParseCase{"1e", "(none)"},
        ParseCase{"1e+", "(none)"}, ParseCase{"-.5", "(none)"}, ParseCase{"[1.]", "(none)"},
        ParseCase{"[1.e5]", "(none)"}, ParseCase{"1.5.3", "1.5"}, ParseCase{"12abc", "12"},
        ParseCase{"1e99999", "(none)"}, ParseCase{"[0, 1e99999]", "(none)"},
        // Lists: commas optional, a failing element fails the list.
        ParseCase{"[1 2]", "[1,2]"}, ParseCase{"[1,2,]", "[1,2]"}, ParseCase{"[]", "[]"},
        ParseCase{"[ ]", "[]"}, ParseCase{"[1,,2]", "(none)"}, ParseCase{"[,1]", "(none)"},
        ParseCase{"[,]", "(none)"}, ParseCase{"[1", "(none)"}, ParseCase{"[1 2", "(none)"},
        ParseCase{"[[1][2]]", "[[1],[2]]"}, ParseCase{"[1}", "(none)"},
        // Objects: quoted names, separators optional.
        ParseCase{"{\"a\":1 \"b\":2,}", "{a:1,b:2}"}, ParseCase{"{}", "{}"},
        ParseCase{"{ \"a\" : [ {\"b\":null} ] }", "{a:[{b:null}]}"},
        ParseCase{"{\"a\":1,\"a\":2}", "{a:1,a:2}"}, ParseCase{"{\"a\":}", "(none)"},
        ParseCase{"{\"a\" 1}", "(none)"}, ParseCase{"{a:1}", "(none)"}, ParseCase{"{'a':1}", "(none)"},
        ParseCase{"{\"a\":1,,}", "(none)"}, ParseCase{"{,}", "(none)"}, ParseCase{"{\"a\":1", "(none)"},
        ParseCase{"{\"a\":1]", "(none)"},
        // Whatever follows the first value is ignored.
        ParseCase{"[1,2]xyz", "[1,2]"}, ParseCase{"1 2", "1"}, ParseCase{"{}{", "{}"},
        ParseCase{"[1]\"\\uZZZZ\"", "[1]"},
        // Strings: the closing quote search, escapes, UTF-8.
        ParseCase{"\"abc", "(none)"}, ParseCase{"\"a\\\"", "(none)"}, ParseCase{"\"a\\\"b\"", "'a\"b'"},
        ParseCase{"\"a\\\\\" tail", "'a\\'"}, ParseCase{"\"a\\qb\"", "'ab'"},
        ParseCase{"\"\\'\\/\\b\\f\\n\\r\\t\"", "''/\b\f\n\r\t'"}, ParseCase{"\"a\tb\"", "'a\tb'"},
        ParseCase{"\"\\u4e2d\\u00E9A\"", "'\xE4\xB8\xAD\xC3\xA9" "A'"},
        ParseCase{"\"\\ud83d\\ude00\"", "'\xF0\x9F\x98\x80'"}, ParseCase{"\"\\ud83d\"", "'\xEF\xBF\xBD'"},
        ParseCase{"\"\xE4\xB8\xAD\"", "'\xE4\xB8\xAD'"}, ParseCase{"\"\xD6\xD0\"", "''"},
        ParseCase{"\"\xF0\x9F\x98\x80\"", "'\xF0\x9F\x98\x80'"}, ParseCase{"\"\xC0\x80\"", "''"},
        ParseCase{"\"\\uZZZZ\"", "(none)"}, ParseCase{"[1,\"\\u12\"]", "(none)"},
        ParseCase{"{\"\\u00\":1}", "(none)"}, ParseCase{"{\"\xD6\xD0\":1}", "{:1}"}));

// A text of exactly kMaxDocumentBytes parses, with trailing blanks ignored; a single extra byte
// makes the whole text refused.
TEST(ParseDocument, RefusesATextLongerThanTheLimit) {
  std::string text(TJson::kMaxDocumentBytes, ' ');
  text[0] = '1';
  EXPECT_EQ(test::DescribeJson(TJson::ParseDocument(text).get()), "1");
  text += ' ';
  EXPECT_EQ(TJson::ParseDocument(text), nullptr);
}

// 9007199254740993 is 2^53 + 1, which a double cannot hold but a 64-bit mantissa can; the other
// two values are compared with long double literals.
TEST(ParseDocument, NumbersKeepExtendedPrecision) {
  const auto root = TJson::ParseDocument("[0.1, -123456789012345678901234567890, 9007199254740993]");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(static_cast<const TJsonNumber*>(root->ElementAt(0))->Value(), 0.1L);
  EXPECT_EQ(static_cast<const TJsonNumber*>(root->ElementAt(1))->Value(), -123456789012345678901234567890.0L);
  // Beyond double precision, within the 64-bit mantissa of extended precision.
  EXPECT_EQ(static_cast<const TJsonNumber*>(root->ElementAt(2))->Value(), 9007199254740993.0L);
}

}  // namespace
}  // namespace corvane
