/*
 * Checks TrimSpaces, ReplaceAll, CutAtAny and CutAtLastAny on ordinary, empty and unusual input,
 * and prints each case's label on failure.
 */
#include "base/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// Each in-out helper is shown as "token|what is left".
std::string Cut(std::string text, const std::string& delimiters) {
  const std::string token = CutAtAny(text, delimiters);
  return token + "|" + text;
}
std::string CutLast(std::string text, const std::string& delimiters) {
  const std::string token = CutAtLastAny(text, delimiters);
  return token + "|" + text;
}

struct Case {
  const char* what;
  std::string actual;
  std::string expected;
};

TEST(TextHelpers, GiveTheirResultsOnOrdinaryEmptyAndOddInput) {
  // Each actual value is computed as the list is built; the loop afterwards only compares.
  // ReplaceAll scans left to right without rescanning what it inserts, so "aaa" gives "ba" and an
  // empty find changes nothing. CutAtAny cuts at the first delimiter and drops the whole run of
  // delimiters after it; when none is found, the token is empty and the text is kept. CutAtLastAny
  // mirrors it, taking the token after the last run.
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
  };
  // TrimSpaces removes only spaces, which is why tabs and line ends survive.
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

}  // namespace
}  // namespace corvane
