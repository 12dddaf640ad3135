/*
 * Tests for the run log: the local-time prefix put before each line, CRLF line ends and when
 * ErrorLog.txt is written or left alone, the order in which OrderedLog joins grouped lines that
 * were added out of order, and the messages RunLogFailure gives when the log cannot be written.
 */
#include "update/run_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>
#include <filesystem>

#include "platform/codepage.h"
#include "support/scoped_time_zone.h"
#include "update/ordered_log.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;
using test::ReadFile;
using test::ScopedTimeZone;
using test::TempFolder;

TEST(LogTimePrefix, LocalTimeToTheMillisecond) {
  // In POSIX TZ syntax the sign is inverted, so "CST-8" is UTC+8. 1700000000123 ms is 2023-11-14
  // 22:13:20.123 UTC, which is shown as 2023-11-15 06:13:20.123.
  const ScopedTimeZone china("CST-8");
  struct Case {
    int64_t unix_ms;
    std::string prefix;
  };
  // The second case lands 5 ms after local midnight, so the milliseconds must be zero-padded. The
  // third is the last millisecond of 1999 in local time.
  const Case cases[] = {
      {1700000000123, "2023-11-15 06:13:20.123 "},
      {1700000000000 - 6 * 3600000 - 13 * 60000 - 20000 + 5, "2023-11-15 00:00:00.005 "},
      {946684799999 - 8 * 3600000, "1999-12-31 23:59:59.999 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LogTimePrefix(system_clock::time_point(milliseconds(c.unix_ms))), c.prefix) << c.unix_ms;
  }
}

TEST(RunLog, LinesEndWithCrLfAndNoLinesWriteNoFile) {
  EXPECT_EQ(RunLogContent({"a", "b"}), "a\r\nb\r\n");
  TempFolder dir;
  // No lines is a success that writes no file.
  EXPECT_TRUE(WriteRunLog(dir.Path(), {}));
  EXPECT_FALSE(std::filesystem::exists(dir / "ErrorLog.txt"));
  // A longer file already in place must be replaced whole, with none of its old tail left.
  test::WriteFile(dir / "ErrorLog.txt", "old log that is longer\r\n");
  EXPECT_TRUE(WriteRunLog(dir.Path(), {"x"}));
  EXPECT_EQ(ReadFile(dir / "ErrorLog.txt"), "x\r\n");
}

// The finisher closes an entry's group while the next entry downloads: lines join in the order of
// the groups, each group's lines together, whatever order the threads wrote them in.
TEST(OrderedLog, GroupsJoinInTheirOrderWithTheirLinesTogether) {
  OrderedLog log;
  const OrderedLog::Group a = log.Open();
  log.Add(a, "download a");
  const OrderedLog::Group b = log.Open();
  log.Add(b, "download b");
  log.Add(a, "a unpack failed");
  log.Close(b);
  log.AddAlone("run line");
  log.Add(a, "a reason");
  log.Close(a);
  const OrderedLog::Group c = log.Open();
  log.Add(c, "download c, still open");
  // Lines come group by group in the order the groups were opened. Group a's lines stay together
  // even though b's line came between them. The lone line comes after b, and the still-open group
  // c is included.
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"download a", "a unpack failed", "a reason", "download b", "run line",
                                                  "download c, still open"}));
  // Taken lines are not returned a second time.
  EXPECT_TRUE(log.Take().empty());
}

TEST(RunLogFailure, NamesTheFileAndAFullDisk) {
  TempFolder temp;
  const std::string folder = temp.Path() + "/";
  EXPECT_EQ(AnsiToUtf8(RunLogFailure(folder, 10)), "无法写入运行日志: " + folder + "ErrorLog.txt");
  // A small size gives the plain message; a size near SIZE_MAX gives the full-disk wording. Both
  // name the log file.
  EXPECT_EQ(AnsiToUtf8(RunLogFailure(folder, SIZE_MAX - 4096)), "无法写入运行日志，磁盘空间不足: " + folder + "ErrorLog.txt");
}

}  // namespace
}  // namespace corvane
