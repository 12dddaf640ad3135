/*
 * Checks that an object keeping a name index finds the same positions as one that scans its pairs,
 * for ascending, descending and shuffled insertion with repeats, while the index height stays
 * within MaxHeight. Further tests cover the first position winning for repeats, exact code-unit
 * comparison, parsed objects keeping the index, and a pair without a value being refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "json/json_object.h"
#include "json/json_parser.h"
#include "platform/codepage.h"

namespace corvane {
namespace {

// Zero-pads to five digits, e.g. 42 gives "k00042"; -1 gives "k-0001", a name never appended.
std::u16string NameOf(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "k%05d", i);
  return AnsiToWide(text);
}

// Each pair's value is its insertion position, and keeps_name_index chooses between an indexed and
// a scanning object.
std::unique_ptr<TJsonObject> ObjectWithNames(const std::vector<std::u16string>& names, bool keeps_name_index) {
  auto object = std::make_unique<TJsonObject>(keeps_name_index);
  for (size_t i = 0; i < names.size(); ++i) object->AppendElement(names[i], std::make_unique<TJsonNumber>(i));
  return object;
}

// Height bound of an AA tree of n nodes.
int32_t MaxHeight(size_t n) { return static_cast<int32_t>(2 * std::ceil(std::log2(n + 1.0))); }

// With 2048 names, MaxHeight allows 2 * ceil(log2(2049)) = 24 levels.
constexpr int kNames = 2048;

class NameOrder : public ::testing::TestWithParam<const char*> {};

TEST_P(NameOrder, IndexStaysBalancedAndAgreesWithAScan) {
  std::vector<std::u16string> names;
  for (int i = 0; i < kNames; ++i) names.push_back(NameOf(i));
  const std::string order = GetParam();
  if (order == "descending") std::reverse(names.begin(), names.end());
  // The 1000 extra names, i*3 % 2048, all repeat existing names, so the distinct count stays
  // kNames and the same height bound applies. The fixed seed makes the shuffle repeat from run to
  // run.
  if (order == "shuffled with repeats") {
    for (int i = 0; i < 1000; ++i) names.push_back(NameOf(i * 3 % kNames));
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
  }
  const auto indexed = ObjectWithNames(names, true);
  const auto scanned = ObjectWithNames(names, false);
  EXPECT_LE(indexed->NameIndexHeight(), MaxHeight(kNames));
  // The range from -1 to kNames includes two absent names at its ends, so misses are checked as
  // well as hits.
  for (int i = -1; i <= kNames; ++i) {
    const std::u16string name = NameOf(i);
    const int32_t found = indexed->FindWideName(name);
    ASSERT_EQ(found, scanned->FindWideName(name)) << i;
    ASSERT_EQ(found >= 0, i >= 0 && i < kNames) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, NameOrder, ::testing::Values("ascending", "descending", "shuffled with repeats"));

// The second "b" adds no node, leaving two distinct names and a height of 2.
TEST(NameIndex, KeepsTheFirstPositionOfARepeatedName) {
  const auto object = ObjectWithNames({u"b", u"a", u"b"}, true);
  EXPECT_EQ(object->FindName("b"), 0);
  EXPECT_EQ(object->FindName("a"), 1);
  EXPECT_EQ(object->NameIndexHeight(), 2);
}

// The lone surrogate equals only the first code unit of the four-byte character's pair, so it is
// not found. "a " differs from "a" by its trailing space.
TEST(NameIndex, ComparesCodeUnitsExactly) {
  const std::u16string lone_surrogate(1, char16_t{0xD83D});
  const auto object = ObjectWithNames({u"\uFFFF", u"a", u"A", u"\U0001F600", u"a "}, true);
  EXPECT_EQ(object->FindWideName(u"\uFFFF"), 0);
  EXPECT_EQ(object->FindWideName(u"a"), 1);
  EXPECT_EQ(object->FindWideName(u"A"), 2);
  EXPECT_EQ(object->FindWideName(u"\U0001F600"), 3);
  EXPECT_EQ(object->FindWideName(lone_surrogate), -1);
  EXPECT_EQ(object->FindWideName(u"a "), 4);
}

// The names k0 to k199 come first, and k0 to k99 then repeat; since i % 200 equals i for i below
// 200, each first position equals its number, and k200 to k209 are absent.
TEST(NameIndex, ParsedObjectsKeepIt) {
  std::string document = "{";
  for (int i = 0; i < 300; ++i) document += "\"k" + std::to_string(i % 200) + "\":" + std::to_string(i) + ",";
  document += "}";
  const auto root = TJson::ParseDocument(document);
  const TJsonObject* parsed = JsonAs<TJsonObject>(root.get());
  ASSERT_NE(parsed, nullptr);
  ASSERT_TRUE(parsed->KeepsNameIndex());
  EXPECT_LE(parsed->NameIndexHeight(), MaxHeight(200));
  for (int i = 0; i < 210; ++i) ASSERT_EQ(parsed->FindName("k" + std::to_string(i)), i < 200 ? i : -1) << i;
}

// A null value makes AppendElement return -1 and leaves both the count and the index unchanged; a
// real value gets position 0.
TEST(NameIndex, APairWithoutValueIsNotAppended) {
  TJsonObject object;
  EXPECT_EQ(object.AppendElement(u"x", nullptr), -1);
  EXPECT_EQ(object.ElementCount(), 0);
  EXPECT_EQ(object.FindName("x"), -1);
  EXPECT_EQ(object.AppendElement(u"x", std::make_unique<TJsonNull>()), 0);
  EXPECT_EQ(object.FindName("x"), 0);
}

}  // namespace
}  // namespace corvane
