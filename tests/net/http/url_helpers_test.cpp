/*
 * Checks PercentEncode and Base64Text against fixed expected strings, gathered in one table and
 * compared in a single loop. The PercentEncode cases show its second argument choosing "+" or
 * "%20" for a blank. They also show that an existing escape is encoded again, and that a two-byte
 * non-ASCII input comes out as three escaped bytes. The Base64Text cases cover "=" padding for
 * inputs of one, two and three bytes, plus zero and high bytes.
 */
#include "net/http/url_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// Each actual value is computed while the table is built, before any comparison runs.
struct Case {
  const char* what;
  std::string actual;
  std::string expected;
};

TEST(UrlHelpers, EncodeOrdinaryEmptyAndOddInput) {
  const std::vector<Case> cases = {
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
  // EXPECT_EQ does not stop at a mismatch, so every failing row is reported, each named by its
  // streamed label.
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

}  // namespace
}  // namespace corvane
