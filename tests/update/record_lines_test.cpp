#include "update/record_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(ParseRecordLine, SplitsAtTheFirstEqualsAndTheFirstDash) {
  struct Case {
    std::string line;
    bool parsed;
    std::string name, hash;
    int64_t stamp;
  };
  const Case cases[] = {
      {"a.dat=abc-12", true, "a.dat", "abc", 12},
      {"a.dat=-5", false, "", "", 0},
      {"a.dat=abc-", true, "a.dat", "abc", 0},
      {"a.dat=abc-12x", true, "a.dat", "abc", 0},
      {"a.dat=abc--5", true, "a.dat", "abc", -5},
      {"a.dat=abc-+7", true, "a.dat", "abc", 7},
      {"a.dat=abc-+-7", true, "a.dat", "abc", 0},
      {"a.dat=abc- 7", true, "a.dat", "abc", 0},
      {"a.dat=abc", false, "", "", 0},
      {"a.dat", false, "", "", 0},
      {"", false, "", "", 0},
      {"a=b=c-1", true, "a", "b=c", 1},
      {"sub\\a.dat=h-x-1", true, "sub\\a.dat", "h", 0},
      {"a.dat=abc-2147483647", true, "a.dat", "abc", 2147483647},
      {"a.dat=abc--2147483648", true, "a.dat", "abc", -2147483648LL},
      {"a.dat=abc-2147483648", true, "a.dat", "abc", 0},
      // Only 20 characters after the dash count: the digits beyond them are not read.
      {"a.dat=abc-00000000000000000012999", true, "a.dat", "abc", 12},
      {"a.dat=abc-00000000000000000012x", true, "a.dat", "abc", 12},
      {"=abc-1", true, "", "abc", 1},
  };
  for (const Case& c : cases) {
    const std::optional<TLocalFileInfo> record = ParseRecordLine(c.line);
    ASSERT_EQ(record.has_value(), c.parsed) << c.line;
    if (!record) continue;
    EXPECT_EQ(record->FileName, c.name) << c.line;
    EXPECT_EQ(record->FileHash, c.hash) << c.line;
    EXPECT_EQ(record->Stamp, c.stamp) << c.line;
    EXPECT_FALSE(record->IsZip) << c.line;
  }
}

TEST(ForEachLine, AcceptsEveryLineEnd) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    ForEachLine(c.text, [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, c.lines) << c.text;
  }
}

TEST(FormatRecordLine, WritesWhatParseReadsBack) {
  const TLocalFileInfo records[] = {
      {"data\\a.dat", "900150983cd24fb0d6963f7d28e17f72", 1450000000, false},
      {"b", "00000000000000000000000000000000", -1, true},
  };
  for (const TLocalFileInfo& record : records) {
    const std::string line = FormatRecordLine(record);
    const std::optional<TLocalFileInfo> back = ParseRecordLine(line);
    ASSERT_TRUE(back) << line;
    EXPECT_EQ(back->FileName, record.FileName);
    EXPECT_EQ(back->FileHash, record.FileHash);
    EXPECT_EQ(back->Stamp, record.Stamp);
  }
  EXPECT_EQ(FormatRecordLine(records[1]), "b=00000000000000000000000000000000--1");
}

}  // namespace
}  // namespace corvane
