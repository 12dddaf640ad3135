#include "update/run_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/scoped_time_zone.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;
using test::ReadFile;
using test::ScopedTimeZone;
using test::TempFolder;

TEST(LogTimePrefix, LocalTimeToTheMillisecond) {
  const ScopedTimeZone china("CST-8");
  struct Case {
    int64_t unix_ms;
    std::string prefix;
  };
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
  EXPECT_TRUE(WriteRunLog(dir.Path(), {}));
  EXPECT_FALSE(std::filesystem::exists(dir / "ErrorLog.txt"));
  test::WriteFile(dir / "ErrorLog.txt", "old log that is longer\r\n");
  EXPECT_TRUE(WriteRunLog(dir.Path(), {"x"}));
  EXPECT_EQ(ReadFile(dir / "ErrorLog.txt"), "x\r\n");
}

}  // namespace
}  // namespace corvane
