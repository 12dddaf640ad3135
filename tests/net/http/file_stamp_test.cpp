/*
 * Tests the conversion from a DateTime (a count of days from 1899-12-30 as a double) to a
 * 100-nanosecond file stamp, against the platform's own file times. It also covers the local zone
 * offset, the local-to-UTC file time conversion, and the full path that stamps a downloaded file
 * with the server's date under several zones. ScopedTimeZone sets the local zone for each case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "net/http/http_date.h"
#include "support/scoped_time_zone.h"
#include "platform/fs.h"
#include "platform/local_time.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::ScopedTimeZone;

constexpr int64_t kSecondsPerDay = 86400;
// Day number of 1970-01-01 in DateTime counting.
constexpr DateTime kUnixEpochDay = 25569;

// Example: 86400 seconds gives 25569 + 1 = 25570.
DateTime FromUnix(int64_t seconds, int milliseconds = 0) {
  return kUnixEpochDay + (static_cast<double>(seconds) + milliseconds / 1000.0) / kSecondsPerDay;
}

TEST(DateTimeToFileStamp, AgreesWithThePlatformFileTimes) {
  const struct {
    int64_t seconds;
    int milliseconds;
  } cases[] = {
      {0, 0},
      {1, 0},
      {784111777, 0},            // 1994-11-06 08:49:37
      {951782400, 0},            // 2000-03-01, after a leap day
      {1700000000, 999},
      {-1, 0},                   // 1969-12-31 23:59:59
      {-2209161600, 0},          // 1899-12-30, day 0
      {-2209204800, 0},          // 1899-12-29 12:00, before day 0
      {-11644473600 + 1, 0},     // just after 1601-01-01
      {4102444800, 500},         // 2100-01-01, not a leap year
      {253402300799, 0},         // 9999-12-31 23:59:59
  };
  for (const auto& c : cases) {
    // The second argument is in nanoseconds, so 999 ms becomes 999000000.
    const uint64_t expected = FileTimeFromUnix(c.seconds, static_cast<uint32_t>(c.milliseconds) * 1000000);
    EXPECT_EQ(DateTimeToFileStamp(FromUnix(c.seconds, c.milliseconds)), expected) << c.seconds;
  }
}

TEST(DateTimeToFileStamp, IsZeroOutsideTheYears1601To9999) {
  const DateTime cases[] = {
      FromUnix(-11644473600 - 1),
      FromUnix(253402300800),
      -1e300,
      1e300,
      std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
  };
  // Dates before 1601 or after 9999, NaN and infinities all give 0.
  for (const DateTime value : cases) EXPECT_EQ(DateTimeToFileStamp(value), 0u) << value;
}

TEST(DateTimeToFileStamp, CannotRepresentAYearBeyond9999) {
  ScopedTimeZone zone("UTC0");
  // A parsed year far beyond 9999, up to the largest int, still gives 0.
  EXPECT_EQ(DateTimeToFileStamp(ParseHttpDate("06 Nov 99999 08:49:37 GMT")), 0u);
  EXPECT_EQ(DateTimeToFileStamp(ParseHttpDate("06 Nov 2147483647 08:49:37 GMT")), 0u);
}

TEST(LocalUtcOffset, IsTheOffsetOfTheLocalZoneEastPositive) {
  const struct {
    const char* zone;
    int minutes;
  } cases[] = {{"CST-8", 480}, {"UTC0", 0}, {"EST+5", -300}, {"NPT-5:45", 345}, {"NZST-13", 780}};
  for (const auto& c : cases) {
#ifdef _WIN32
    // The C runtime's TZ takes offsets up to 12 hours only; the system's own zone list has more.
    if (c.minutes > 12 * 60) continue;
#endif
    ScopedTimeZone zone(c.zone);
    EXPECT_EQ(LocalUtcOffset(), c.minutes) << c.zone;
  }
}

TEST(LocalFileTimeToFileTime, SubtractsTheLocalOffsetAndKeepsNoTimeAsZero) {
  // One minute is 60 s × 10^7 units of 100 ns.
  constexpr uint64_t kUnitsPerMinute = 600000000;
  const uint64_t local = FileTimeFromUnix(784111777);
  {
    ScopedTimeZone zone("CST-8");
    EXPECT_EQ(LocalFileTimeToFileTime(local), local - 480 * kUnitsPerMinute);
    EXPECT_EQ(LocalFileTimeToFileTime(0), 0u);
    // A local time equal to the offset maps to UTC zero, and a result of zero means no time.
    EXPECT_EQ(LocalFileTimeToFileTime(480 * kUnitsPerMinute), 0u);
  }
  {
    ScopedTimeZone zone("EST+5");
    EXPECT_EQ(LocalFileTimeToFileTime(local), local + 300 * kUnitsPerMinute);
    // Adding five hours to the largest value would overflow, so the result is 0.
    EXPECT_EQ(LocalFileTimeToFileTime(std::numeric_limits<uint64_t>::max()), 0u);
  }
}

// The way a downloaded file gets the server's time: parsed to local time, stamped, converted back
// to UTC, set on the file. Whatever the local zone, the file must end up at the server's instant.
TEST(HttpDateToFileTime, GivesTheServersInstantOnAFileInEveryZone) {
  const char* zones[] = {"CST-8", "UTC0", "EST+5", "NPT-5:45", "CET-1CEST,M3.5.0,M10.5.0/3"};
  const uint64_t expected = FileTimeFromUnix(784111777);
  test::TempFolder folder;
  const std::string path = folder / "file.bin";
  test::WriteFile(path, "x");
  for (const char* zone_name : zones) {
    ScopedTimeZone zone(zone_name);
    // Parses the date to local time, stamps it, then takes the local offset back off; in every
    // zone the result must equal the UTC instant.
    const uint64_t stamp = LocalFileTimeToFileTime(DateTimeToFileStamp(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT")));
    EXPECT_EQ(stamp, expected) << zone_name;
    ASSERT_TRUE(SetFileLastWriteTime(path, stamp));
    EXPECT_EQ(FileLastWriteTime(path), std::optional<uint64_t>(expected)) << zone_name;
  }
}

}  // namespace
}  // namespace corvane
