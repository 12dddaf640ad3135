#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/ini_document.h"
#include "update/record_table.h"

namespace corvane {
namespace {

struct Kept {
  std::string name;
  std::string hash;
  int32_t stamp;
};

// What the table holds, oldest first.
std::vector<Kept> Contents(const TRecordTable& table) {
  std::vector<Kept> kept;
  for (TRecordTable::Place place = 0; place < table.End(); ++place) {
    if (table.In(place)) {
      kept.push_back({std::string(table.NameOf(place)), std::string(table.HashOf(place)), table.StampOf(place)});
    }
  }
  return kept;
}

void ExpectSame(const std::vector<Kept>& model, const TRecordTable& table) {
  const std::vector<Kept> kept = Contents(table);
  ASSERT_EQ(kept.size(), model.size());
  ASSERT_EQ(table.Count(), static_cast<int>(model.size()));
  for (size_t i = 0; i < model.size(); ++i) {
    EXPECT_EQ(kept[i].name, model[i].name);
    EXPECT_EQ(kept[i].hash, model[i].hash);
    EXPECT_EQ(kept[i].stamp, model[i].stamp);
    const TRecordTable::Place found = table.Find(model[i].name);
    ASSERT_NE(found, TRecordTable::kNone) << model[i].name;
    EXPECT_EQ(table.NameOf(found), model[i].name);
  }
}

TEST(RecordTable, NamesAreOneWithoutRegardToLetterCase) {
  struct Case {
    const char* added;
    const char* asked;
    bool found;
  };
  const Case cases[] = {
      {"data\\a.dat", "data\\a.dat", true}, {"data\\a.dat", "DATA\\A.DAT", true},
      {"Data\\A.dat", "data\\a.DAT", true}, {"data\\a.dat", "data\\a.da", false},
      {"data\\a.dat", "data/a.dat", false}, {"a", "", false},
  };
  for (const Case& c : cases) {
    TRecordTable table;
    ASSERT_NE(table.Add(c.added, "h", 1), TRecordTable::kNone);
    EXPECT_EQ(table.Find(c.asked) != TRecordTable::kNone, c.found) << c.added << " / " << c.asked;
    // A second record of an equal name is refused and changes nothing.
    EXPECT_EQ(table.Add(c.asked, "other", 2) == TRecordTable::kNone, c.found) << c.added << " / " << c.asked;
    EXPECT_EQ(table.HashOf(table.Find(c.added)), "h");
  }
}

// Adds, removes and re-adds many similar names, growing from nothing and from a reserve that is
// too small, against a plain list: the index must find every record after removals moved others
// back, and the insertion order must hold (a re-added name comes last).
TEST(RecordTable, AgreesWithAPlainListThroughAddsRemovesAndGrowth) {
  for (const size_t reserved : {size_t{0}, size_t{10}, size_t{5000}}) {
    SCOPED_TRACE(reserved);
    TRecordTable table;
    table.Reserve(reserved, reserved * 20);
    std::vector<Kept> model;
    std::mt19937 random(7);
    const auto find_in_model = [&](const std::string& name) -> std::optional<size_t> {
      for (size_t i = 0; i < model.size(); ++i) {
        if (SameTextAscii(model[i].name, name)) return i;
      }
      return std::nullopt;
    };
    for (int step = 0; step < 6000; ++step) {
      const std::string name = "data\\d0" + std::to_string(random() % 7) + "\\F" + std::to_string(random() % 900) +
                               (random() % 2 ? ".bin" : ".BIN");
      const std::optional<size_t> at = find_in_model(name);
      switch (random() % 4) {
        case 0:
        case 1: {
          const std::string hash = std::to_string(step);
          const TRecordTable::Place place = table.Add(name, hash, step);
          ASSERT_EQ(place == TRecordTable::kNone, at.has_value()) << name;
          if (!at) model.push_back({name, hash, step});
          break;
        }
        case 2:
          ASSERT_EQ(table.Remove(name), at.has_value()) << name;
          if (at) model.erase(model.begin() + static_cast<std::ptrdiff_t>(*at));
          break;
        case 3:
          if (at) {
            // Longer and shorter hashes than the one in place.
            const std::string hash(random() % 40, 'x');
            table.SetHash(table.Find(name), hash);
            table.SetStamp(table.Find(name), -step);
            model[*at].hash = hash;
            model[*at].stamp = -step;
          }
          break;
      }
    }
    ExpectSame(model, table);
    table.Clear();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Find(model.front().name), TRecordTable::kNone);
  }
}

// Find remembers where it found the last name and tries beside it first: whatever the order of
// the questions, it must answer as the index does, never with a record that is gone or with a
// place beyond the table.
TEST(RecordTable, FindsEveryNameWhateverTheOrderOfTheQuestions) {
  TRecordTable table;
  for (const char* name : {"a.dat", "b.dat", "c.dat", "d.dat", "e.dat", "f.dat"}) table.Add(name, "h", 1);
  // b.dat moves to the end; c.dat and f.dat (the last place) are gone.
  table.Remove("b.dat");
  table.Remove("c.dat");
  table.Remove("f.dat");
  table.Add("b.dat", "h", 2);
  const auto answer = [&](const std::string& name) {
    for (TRecordTable::Place place = 0; place < table.End(); ++place) {
      if (table.In(place) && SameTextAscii(table.NameOf(place), name)) return place;
    }
    return TRecordTable::kNone;
  };
  struct Case {
    const char* name;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"in order", {"a.dat", "b.dat", "c.dat", "d.dat", "e.dat", "f.dat"}},
      {"reversed", {"f.dat", "e.dat", "d.dat", "c.dat", "b.dat", "a.dat"}},
      {"beside records that are gone", {"b.dat", "c.dat", "d.dat", "e.dat", "f.dat", "b.dat", "a.dat"}},
      {"in another spelling", {"A.DAT", "a.dat", "B.DAT", "D.dat", "d.DAT", "E.dat"}},
      {"unknown names between", {"a.dat", "a.da", "b.dat", "", "x.dat", "e.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : c.asked) EXPECT_EQ(table.Find(name), answer(name)) << name;
  }
  // Fewer records than the place found last.
  ASSERT_EQ(table.Find("b.dat"), table.End() - 1);
  table.Clear();
  table.Add("e.dat", "h", 3);
  for (const std::string name : {"b.dat", "e.dat", "a.dat", "e.dat"}) EXPECT_EQ(table.Find(name), answer(name)) << name;
}

TEST(RecordTable, RespellingKeepsTheRecordAndItsPlace) {
  TRecordTable table;
  table.Add("a.dat", "1", 1);
  const TRecordTable::Place b = table.Add("sub\\b.dat", "2", 2);
  table.Respell(b, "SUB\\B.dat");
  EXPECT_EQ(table.NameOf(b), "SUB\\B.dat");
  EXPECT_EQ(table.Find("sub\\b.dat"), b);
  EXPECT_EQ(table.HashOf(b), "2");
  EXPECT_EQ(table.NameOf(table.Find("a.dat")), "a.dat");
}

}  // namespace
}  // namespace corvane
