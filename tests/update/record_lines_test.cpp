/*
 * Table-driven tests pin down the record line "name=hash-stamp": how ParseRecordLine splits it and
 * reads the stamp, how ForEachLine breaks text at each kind of line end, that FormatRecordLine's
 * output parses back, and that RecordLineReadsBack says exactly when a record survives being
 * formatted, ended with CRLF and read back.
 */
#include "update/record_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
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
  // The name ends at the first '=', the hash at the first '-' after it. An empty hash or a missing
  // dash refuses the line, but an empty name does not. A stamp that is not a whole number in the
  // 32-bit range still parses, as 0. For example, "a=b=c-1" gives the name "a" and the hash "b=c";
  // "abc--5" reads the second dash as a sign and gives -5; 2147483648 is one past INT32_MAX and
  // gives 0.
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
    // ASSERT stops the test before a record that was expected but missing is dereferenced below.
    ASSERT_EQ(record.has_value(), c.parsed) << c.line;
    if (!record) continue;
    EXPECT_EQ(record->FileName, c.name) << c.line;
    EXPECT_EQ(record->FileHash, c.hash) << c.line;
    EXPECT_EQ(record->Stamp, c.stamp) << c.line;
    // The line carries no zip flag, so a parsed record comes back with IsZip false.
    EXPECT_FALSE(record->IsZip) << c.line;
  }
}

TEST(ForEachLine, AcceptsEveryLineEnd) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // "\r\n", "\n" and "\r" each end a line; "\n\r" counts as two ends with an empty line between. A
  // trailing end adds no empty line, and an embedded NUL stays in the line.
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
  // A negative stamp follows the separating dash, giving two dashes, which ParseRecordLine reads
  // back as the "abc--5" case does.
  EXPECT_EQ(FormatRecordLine(records[1]), "b=00000000000000000000000000000000--1");
}

// Whether a saved table reads back as itself rests on this: it must agree with what formatting
// the line and reading it back among other lines gives.
TEST(RecordLineReadsBack, AgreesWithTheLineReadBack) {
  // The round trip below mirrors a saved table: format the line, end it with CRLF, split the text
  // into lines and parse each.
  struct Case {
    TLocalFileInfo record;
    bool reads_back;
  };
  const std::string hash = "900150983cd24fb0d6963f7d28e17f72";
  // Stamps inside the 32-bit range come back, stamps outside it do not. An '=' in the name moves
  // the split: "x=y.dat" reads back as the name "x". A "\n" in the name yields the lines "lone"
  // (refused) and "feed=..." (a different name). An '=' in the hash survives, because only the
  // first one splits.
  const Case cases[] = {
      {{"data\\a.dat", hash, 1450000000, false}, true},
      {{"b", hash, -1, false}, true},
      {{"b", hash, INT32_MIN, false}, true},
      {{"b", hash, INT32_MAX, false}, true},
      {{"b", hash, int64_t{INT32_MAX} + 1, false}, false},
      {{"b", hash, int64_t{INT32_MIN} - 1, false}, false},
      {{"b", hash, int64_t{1} << 40, false}, false},
      {{"x=y.dat", hash, 1, false}, false},
      {{"line\r\nbreak", hash, 1, false}, false},
      {{"lone\nfeed", hash, 1, false}, false},
      {{"b", "", 1, false}, false},
      {{"b", "ab-cd", 1, false}, false},
      {{"b", "ab\rcd", 1, false}, false},
      {{"b", "a=b", 1, false}, true},
  };
  for (const Case& c : cases) {
    std::vector<TLocalFileInfo> read;
    ForEachLine(FormatRecordLine(c.record) + "\r\n", [&](std::string_view line) {
      if (std::optional<TLocalFileInfo> parsed = ParseRecordLine(line)) read.push_back(std::move(*parsed));
    });
    // Exactly one record is required, so a line that breaks into two parseable records also counts
    // as not reading back.
    const bool same = read.size() == 1 && read[0].FileName == c.record.FileName &&
                      read[0].FileHash == c.record.FileHash && read[0].Stamp == c.record.Stamp;
    EXPECT_EQ(same, c.reads_back) << FormatRecordLine(c.record);
    // The predicate must give the same answer as the round trip for every case.
    EXPECT_EQ(RecordLineReadsBack(c.record.FileName, c.record.FileHash, c.record.Stamp), c.reads_back)
        << FormatRecordLine(c.record);
  }
}

}  // namespace
}  // namespace corvane
