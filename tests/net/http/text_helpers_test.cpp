/*
 * Tests the text helpers through one table of cases. Each actual value is computed as the table is
 * built and compared in a single loop. `CutAtAny` and `CutAtLastAny` change their text argument as
 * well as returning a token, so the `Cut` and `CutLast` wrappers show both results in one string.
 */
#include "net/http/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/http/url_helpers.h"

namespace corvane {
namespace {

// Each in-out helper is shown as "token|what is left".
std::string Cut(std::string text, const std::string& delimiters) {
  // Cuts at the first run of delimiters: the token is what came before, and `text` keeps what
  // follows the run. With no delimiter found, or an empty set, the token is empty and `text` is
  // left whole.
  const std::string token = CutAtAny(text, delimiters);
  return token + "|" + text;
}
// Cuts at the last run of delimiters: the token is what follows the run, and `text` keeps what
// came before it.
std::string CutLast(std::string text, const std::string& delimiters) {
  const std::string token = CutAtLastAny(text, delimiters);
  return token + "|" + text;
}

struct Case {
  const char* what;
  std::string actual;
  std::string expected;
};

// `TrimSpaces` removes only blanks. `ReplaceAll` scans left to right without overlaps or
// rescanning its replacement, and an empty find changes nothing. In `PercentEncode`, the flag
// chooses + or %20 for a blank, an existing % is encoded again, and ~ is always escaped. Base64
// pads one leftover byte with == and two with =.
TEST(TextHelpers, GiveTheirResultsOnOrdinaryEmptyAndOddInput) {
  const std::vector<Case> cases = {
      {"TrimSpaces", TrimSpaces("  a b  "), "a b"},
      {"TrimSpaces blanks only", TrimSpaces("    "), ""},
      {"TrimSpaces empty", TrimSpaces(""), ""},
      {"TrimSpaces leaves tabs and controls", TrimSpaces("\t a\r\n "), "\t a\r\n"},

      {"ReplaceAll", ReplaceAll("a-b-c", "-", "+"), "a+b+c"},
      {"ReplaceAll no overlap", ReplaceAll("aaaa", "aa", "b"), "bb"},
      {"ReplaceAll odd overlap", ReplaceAll("aaa", "aa", "b"), "ba"},
      {"ReplaceAll case-sensitive", ReplaceAll("Aa", "a", "x"), "Ax"},
      {"ReplaceAll replacement holds find", ReplaceAll("ab", "a", "aa"), "aab"},
      {"ReplaceAll to nothing", ReplaceAll("a-b-", "-", ""), "ab"},
      {"ReplaceAll empty find", ReplaceAll("abc", "", "x"), "abc"},
      {"ReplaceAll empty text", ReplaceAll("", "a", "x"), ""},

      {"CutAtAny status line", Cut("HTTP/1.1 200 OK", " "), "HTTP/1.1|200 OK"},
      {"CutAtAny run of delimiters", Cut("Content-Length:  12", ": "), "Content-Length|12"},
      {"CutAtAny no delimiter", Cut("abc", " "), "|abc"},
      {"CutAtAny run to the end", Cut("a   ", " "), "a|"},
      {"CutAtAny leading delimiter", Cut(" a", " "), "|a"},
      {"CutAtAny empty text", Cut("", " "), "|"},
      {"CutAtAny empty set", Cut("a b", ""), "|a b"},
      {"CutAtLastAny port", CutLast("host:8080", ":"), "8080|host"},
      {"CutAtLastAny no delimiter", CutLast("host", ":"), "|host"},
      {"CutAtLastAny run to the start", CutLast("//a", "/"), "a|"},
      {"CutAtLastAny delimiter last", CutLast("a/b/", "/\\"), "|a/b"},
      {"CutAtLastAny mixed run", CutLast("a\\/x", "/\\"), "x|a"},
      {"CutAtLastAny empty text", CutLast("", ":"), "|"},

      {"PercentEncode blank as %20", PercentEncode("/a b/~x.zip", false), "/a%20b/%7Ex.zip"},
      {"PercentEncode blank as +", PercentEncode("/a b/~x.zip", true), "/a+b/%7Ex.zip"},
      {"PercentEncode encodes again", PercentEncode("%20", false), "%2520"},
      {"PercentEncode kept bytes", PercentEncode("AZaz09-./_&=?", false), "AZaz09-./_&=?"},
      {"PercentEncode reserved bytes", PercentEncode(":#+~\\", true), "%3A%23%2B%7E%5C"},
      {"PercentEncode control bytes", PercentEncode(std::string("\x01\x7f\0", 3), false), "%01%7F%00"},
      {"PercentEncode GBK as UTF-8", PercentEncode("\xD6\xD0/a.zip", false), "%E4%B8%AD/a.zip"},
      {"PercentEncode empty", PercentEncode("", true), ""},

      {"Base64Text empty", Base64Text(""), ""},
      {"Base64Text one byte", Base64Text("f"), "Zg=="},
      {"Base64Text two bytes", Base64Text("fo"), "Zm8="},
      {"Base64Text three bytes", Base64Text("foo"), "Zm9v"},
      {"Base64Text six bytes", Base64Text("foobar"), "Zm9vYmFy"},
      {"Base64Text high bytes", Base64Text("\xff\xfe\xfd"), "//79"},
      {"Base64Text credentials", Base64Text("user:pass"), "dXNlcjpwYXNz"},
      {"Base64Text zero bytes", Base64Text(std::string(2, '\0')), "AAA="},
  };
  // Each case carries its own label, so a failure names the helper and input it came from.
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

}  // namespace
}  // namespace corvane
