/*
 * Checks how a parsed JSON manifest is read. ReadManifestEntry turns one array element into a
 * TManifestEntry, SizeOf turns a number into a 64-bit size, and IsAcceptedManifest decides whether
 * a whole document is taken as a manifest. Each test first parses a literal with
 * TJson::ParseDocument and asserts that it parsed.
 */
#include "update/manifest_entry.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "json/json_parser.h"

namespace corvane {
namespace {

TEST(ReadManifestEntry, ReadsEveryKeyAndDefaultsTheMissingOnes) {
  const auto root = TJson::ParseDocument(
      R"([{"File":"data\\a.dat","Hash":"abc","Size":100,"IsZip":true},{},{"File":"\u4e2d"}])");
  ASSERT_TRUE(root);
  const TManifestEntry full = ReadManifestEntry(*root->ElementAt(0));
  EXPECT_EQ(full.File, "data\\a.dat");
  EXPECT_EQ(full.Hash, "abc");
  EXPECT_EQ(full.Size, 100);
  EXPECT_TRUE(full.IsZip);
  const TManifestEntry empty = ReadManifestEntry(*root->ElementAt(1));
  EXPECT_EQ(empty.File, "");
  EXPECT_EQ(empty.Hash, "");
  EXPECT_EQ(empty.Size, 0);
  EXPECT_FALSE(empty.IsZip);
  EXPECT_EQ(ReadManifestEntry(*root->ElementAt(2)).File, "\xD6\xD0");
}

TEST(ReadManifestEntry, WrongKindsRaiseTheInvalidCast) {
  // Each document parses, but an element or key has another kind than the one read, so the read
  // must throw rather than default.
  const char* documents[] = {
      R"([1])", R"([[]])", R"([{"File":1}])", R"([{"Hash":false}])", R"([{"Size":"100"}])", R"([{"IsZip":1}])",
  };
  for (const char* document : documents) {
    const auto root = TJson::ParseDocument(document);
    ASSERT_TRUE(root) << document;
    EXPECT_THROW(ReadManifestEntry(*root->ElementAt(0)), EInvalidCast) << document;
  }
}

TEST(SizeOf, ReadsAllSixtyFourBits) {
  struct Case {
    std::string number;
    int64_t size;
  };
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // Sizes past 32 bits keep every digit, 9007199254740993 included. Fractions are cut toward zero,
  // so 7.9 gives 7. Values beyond the 64-bit range are held at its ends.
  const Case cases[] = {
      {"0", 0},
      {"2147483647", 2147483647},
      {"2147483648", 2147483648LL},
      {"4294967296", 4294967296LL},
      {"5000000000", 5000000000LL},
      {"9007199254740993", 9007199254740993LL},
      {"7.9", 7},
      {"-7.9", -7},
      {"1e30", kMax},
      {"-1e30", std::numeric_limits<int64_t>::min()},
  };
  for (const Case& c : cases) {
    const auto value = TJson::ParseDocument(c.number);
    ASSERT_TRUE(value) << c.number;
    EXPECT_EQ(SizeOf(value.get()), c.size) << c.number;
  }
  EXPECT_EQ(SizeOf(nullptr), 0);
}

TEST(IsAcceptedManifest, NeedsAListWhoseFirstObjectNamesAFile) {
  struct Case {
    std::string document;
    bool accepted;
  };
  // Only an array whose first element is an object with a non-empty string File is accepted; later
  // elements are not looked at, as [{"File":"a"},3] shows.
  const Case cases[] = {
      {R"([{"File":"a"}])", true},
      {R"([{"File":"a"},3])", true},
      {R"([])", false},
      {R"({"File":"a"})", false},
      {R"([{"File":""}])", false},
      {R"([{"Hash":"a"}])", false},
      {R"([{"File":7}])", false},
      {R"([3,{"File":"a"}])", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const auto root = TJson::ParseDocument(c.document);
    EXPECT_EQ(IsAcceptedManifest(root.get()), c.accepted) << c.document;
  }
}

}  // namespace
}  // namespace corvane
