/*
 * Tests TNamesHash, a table that owns its items, finds them by name with ASCII letter case
 * ignored, walks them in insertion order with a cursor and reports each leaving item to OnDelete.
 * It also tests the HashName and SpreadNameHash functions the table can hash by. Record logs its
 * label into a shared list when destroyed, so tests see when and in what order items are freed.
 * The fixture's tests run once for each bucket count in the instantiation, so every result must
 * hold whatever the number of buckets.
 */
#include "base/names_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace corvane {
namespace {

// An item that reports its own end, so that a test sees every item freed exactly once.
struct Record {
  Record(std::string name, std::vector<std::string>* ended_log) : label(std::move(name)), ended(ended_log) {}
  // The log must outlive the record; the fixture's member outlives each test's table.
  ~Record() { ended->push_back(label); }
  std::string label;
  std::vector<std::string>* ended;
};

class NamesHashTest : public testing::TestWithParam<uint32_t> {
protected:
  // Hands ownership to the table; the result says whether the name was accepted.
  bool Add(TNamesHash<Record>& table, const std::string& name) {
    return table.Add(name, std::make_unique<Record>(name, &ended_));
  }
  // The labels that First/Next yield.
  static std::vector<std::string> Walk(TNamesHash<Record>& table) {
    std::vector<std::string> labels;
    // The walk restarts from the first item, whatever the cursor pointed at before.
    table.First();
    while (!table.AtEnd()) labels.push_back(table.Next()->label);
    return labels;
  }

  std::vector<std::string> ended_;
};

using Labels = std::vector<std::string>;

TEST_P(NamesHashTest, RefusesANameThatDiffersOnlyInCase) {
  TNamesHash<Record> table(GetParam());
  EXPECT_TRUE(Add(table, "Data\\A.pak"));
  auto duplicate = std::make_unique<Record>("dup", &ended_);
  EXPECT_FALSE(table.Add("data\\a.PAK", std::move(duplicate)));
  ASSERT_NE(duplicate, nullptr) << "a refused item stays with the caller";
  EXPECT_EQ(table.Count(), 1);
  ASSERT_NE(table.Find("DATA\\A.PAK"), nullptr);
  EXPECT_EQ(table.Find("DATA\\A.PAK")->label, "Data\\A.pak");
  // Lookup ignores case but is otherwise exact, so a prefix or a different separator counts as
  // another name.
  EXPECT_EQ(table.Find("Data\\A.pa"), nullptr);
  EXPECT_EQ(table.Find("Data/A.pak"), nullptr);
  EXPECT_TRUE(ended_.empty());
}

TEST_P(NamesHashTest, IteratesInInsertionOrderAfterRemovals) {
  TNamesHash<Record> table(GetParam());
  for (const char* name : {"e", "b", "d", "a", "c"}) ASSERT_TRUE(Add(table, name));
  // Removal also ignores case, and a removed item is freed at once, as the ended_ log shows in
  // removal order.
  EXPECT_TRUE(table.Remove("D"));
  EXPECT_FALSE(table.Remove("d"));
  EXPECT_TRUE(table.Remove("e"));
  EXPECT_EQ(Walk(table), (Labels{"b", "a", "c"}));
  // A re-added name goes to the end, not back to its old place.
  ASSERT_TRUE(Add(table, "e"));
  EXPECT_EQ(Walk(table), (Labels{"b", "a", "c", "e"}));
  EXPECT_EQ(table.Count(), 4);
  EXPECT_EQ(ended_, (Labels{"d", "e"}));
}

TEST_P(NamesHashTest, CursorSkipsARemovedItemAndStartsOverAtTheEnd) {
  TNamesHash<Record> table(GetParam());
  for (const char* name : {"one", "two", "three"}) ASSERT_TRUE(Add(table, name));
  table.First();
  EXPECT_EQ(table.Next()->label, "one");
  ASSERT_TRUE(table.Remove("two"));  // the cursor stood on it
  // Removing the item under the cursor moves the cursor to the following item rather than ending
  // the walk.
  EXPECT_FALSE(table.AtEnd());
  EXPECT_EQ(table.Next()->label, "three");
  EXPECT_TRUE(table.AtEnd());
  ASSERT_TRUE(Add(table, "four"));
  // An item added while the cursor is at the end does not move it off the end; the next Next
  // starts over from the first item.
  EXPECT_TRUE(table.AtEnd());
  EXPECT_EQ(table.Next()->label, "one");
  EXPECT_EQ(table.Next()->label, "three");
  ASSERT_TRUE(table.Remove("four"));  // the cursor stood on the newest item
  EXPECT_TRUE(table.AtEnd());
}

TEST_P(NamesHashTest, EmptyTableYieldsNothing) {
  TNamesHash<Record> table(GetParam());
  EXPECT_TRUE(table.AtEnd());
  // On an empty table Next gives null instead of starting over.
  EXPECT_EQ(table.Next(), nullptr);
  table.First();
  EXPECT_TRUE(table.AtEnd());
  EXPECT_FALSE(table.Remove("x"));
  EXPECT_EQ(table.Find(""), nullptr);
  EXPECT_EQ(table.Count(), 0);
}

TEST_P(NamesHashTest, TellsOnDeleteOfEveryLeavingItemBeforeFreeingIt) {
  std::vector<std::string> told;
  {
    TNamesHash<Record> table(GetParam());
    table.OnDelete = [&](Record* item, const std::string& name) {
      ASSERT_NE(item, nullptr);
      // The item is not yet in the freed log, which proves OnDelete runs before the item is
      // destroyed.
      EXPECT_TRUE(std::find(ended_.begin(), ended_.end(), item->label) == ended_.end()) << "already freed";
      told.push_back(name + "=" + item->label);
    };
    for (const char* name : {"A", "B", "C", "D"}) ASSERT_TRUE(Add(table, name));
    ASSERT_TRUE(table.Remove("b"));
    EXPECT_EQ(told, (Labels{"B=B"}));
    EXPECT_EQ(ended_, (Labels{"B"}));
    table.Clear();
    // Clear reports the remaining items in insertion order.
    EXPECT_EQ(told, (Labels{"B=B", "A=A", "C=C", "D=D"}));
    EXPECT_EQ(table.Count(), 0);
    EXPECT_TRUE(table.AtEnd());
    EXPECT_EQ(table.Find("a"), nullptr);
    // The table stays usable after Clear.
    ASSERT_TRUE(Add(table, "E"));
    EXPECT_EQ(Walk(table), (Labels{"E"}));
  }
  EXPECT_EQ(told.back(), "E=E") << "the table's end clears it";
  EXPECT_EQ(ended_, (Labels{"B", "A", "C", "D", "E"}));
}

TEST_P(NamesHashTest, OnDeleteMayChangeTheTable) {
  TNamesHash<Record> table(GetParam());
  for (const char* name : {"a", "b", "c", "d"}) ASSERT_TRUE(Add(table, name));
  table.OnDelete = [&](Record*, const std::string& name) {
    // The callback changes the table while an item is leaving: removing a also removes b, and
    // clearing c adds x.
    if (name == "a") table.Remove("b");
    if (name == "c") Add(table, "x");
  };
  table.First();
  ASSERT_TRUE(table.Remove("a"));  // the cursor moved to "b", which goes too
  EXPECT_EQ(table.Next()->label, "c");
  EXPECT_EQ(Walk(table), (Labels{"c", "d"}));
  table.Clear();
  EXPECT_EQ(Walk(table), (Labels{"x"})) << "an item added while clearing stays";
  // The callback is unset before the table ends, so the table's own clearing does not call into
  // this lambda.
  table.OnDelete = nullptr;
}

// The edge counts 0 and 1 run alongside 7 and 1023.
INSTANTIATE_TEST_SUITE_P(BucketCounts, NamesHashTest, testing::Values(0u, 1u, 7u, 1023u));

TEST(NamesHashGbk, ComparesTheBytesOfDoubleByteCharactersAsTheyAre) {
  std::vector<std::string> ended;
  TNamesHash<Record> table(1023);
  // Two different characters whose trail bytes are "A" and "a"; the ASCII letter after them folds.
  const std::string upper_trail = "\xB0\x41" "B.pak";
  const std::string lower_trail = "\xB0\x61" "B.pak";
  EXPECT_TRUE(table.Add(upper_trail, std::make_unique<Record>("upper", &ended)));
  EXPECT_TRUE(table.Add(lower_trail, std::make_unique<Record>("lower", &ended)));
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(table.Find("\xB0\x41" "b.PAK")->label, "upper");
  EXPECT_EQ(table.Find("\xB0\x61" "b.PAK")->label, "lower");

  const std::string chinese = WideToAnsi(u"数据\\Map\\地图.pak");
  const std::string chinese_lower = WideToAnsi(u"数据\\map\\地图.PAK");
  // Guards that the conversion kept the case difference; without it, the refused Add below would
  // prove nothing.
  ASSERT_NE(chinese, chinese_lower);
  EXPECT_TRUE(table.Add(chinese, std::make_unique<Record>("map", &ended)));
  EXPECT_FALSE(table.Add(chinese_lower, std::make_unique<Record>("map2", &ended)));
  EXPECT_EQ(table.Find(chinese_lower)->label, "map");
  // Names that differ only in ASCII case must hash alike, or Find would search the wrong bucket.
  EXPECT_EQ(HashName(chinese), HashName(chinese_lower));
}

TEST(HashName, FoldsAsciiLettersOutsideDoubleByteCharacters) {
  const struct {
    std::string name;
    uint32_t hash;
  } cases[] = {
      {"", 0x0},
      {"a", 0x61},
      {"A", 0x61},
      {"ab", 0x1E6},
      {"AB", 0x1E6},
      {"\x81\x41", 0x245},  // trail byte "A" hashed as it is
      {"a\x81", 0x105},     // a lead byte without trail byte
      {"Data\\A.pak", 0x1EB0C6F},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0xC695554D},  // long enough to rotate bits around
  };
  // Each lower and upper pair expects the same hash, and the empty name expects 0.
  for (const auto& c : cases) EXPECT_EQ(HashName(c.name), c.hash) << c.name;
  // The trail byte of a double-byte pair is not folded, so these two names differ.
  EXPECT_NE(HashName("\x81\x41"), HashName("\x81\x61"));
}

TEST(SpreadNameHash, FoldsLikeHashNameAndSpreadsNamesThatDifferInDigits) {
  const std::string chinese = WideToAnsi(u"数据\\Map\\地图.pak");
  EXPECT_EQ(SpreadNameHash(chinese), SpreadNameHash(WideToAnsi(u"数据\\map\\地图.PAK")));
  EXPECT_EQ(SpreadNameHash("Data\\A.pak"), SpreadNameHash("data\\a.PAK"));
  EXPECT_NE(SpreadNameHash("\x81\x41"), SpreadNameHash("\x81\x61"));
  // An installation's names: HashName gives 20 000 of them a few thousand values, which a
  // table of 1023 buckets puts in a few dozen.
  constexpr uint32_t kBuckets = 16381;
  std::vector<int> spread(kBuckets);
  std::vector<int> folded(1023);
  for (int i = 0; i < 20000; ++i) {
    char name[32];
    // Names such as data\d000\f00000.bin: a hundred files per folder, differing only in digits.
    std::snprintf(name, sizeof name, "data\\d%03d\\f%05d.bin", i / 100, i);
    ++spread[SpreadNameHash(name) % kBuckets];
    ++folded[HashName(name) % 1023];
  }
  // Under the spread hash, no bucket out of 16381 gets more than 12 of the 20000 names.
  EXPECT_LE(*std::max_element(spread.begin(), spread.end()), 12);
  EXPECT_GE(*std::max_element(folded.begin(), folded.end()), 100) << "the case the spread hash is for";
  // A table given the spread hash finds by it, letter case ignored.
  TNamesHash<std::string> table(kBuckets, SpreadNameHash);
  EXPECT_TRUE(table.Add("Data\\F00001.BIN", std::make_unique<std::string>("one")));
  ASSERT_NE(table.Find("data\\f00001.bin"), nullptr);
  EXPECT_EQ(*table.Find("data\\f00001.bin"), "one");
}

}  // namespace
}  // namespace corvane
