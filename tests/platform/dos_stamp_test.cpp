#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/fs.h"
#include "support/scoped_time_zone.h"

namespace corvane {
namespace {

using test::ScopedTimeZone;

#ifndef _WIN32
// The stamp straight from the C library's local time, one call each.
int32_t SystemStamp(int64_t unix_seconds) {
  const time_t t = static_cast<time_t>(unix_seconds);
  tm local{};
  if (!::localtime_r(&t, &local) || local.tm_year < 80 || local.tm_year > 207) return -1;
  const uint32_t date = static_cast<uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  const uint32_t time = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return static_cast<int32_t>(date << 16 | time);
}

// Every minute and a second for an hour either side of each change of offset, and the seconds
// around it: many stamps fall in one quarter of an hour, some in one that holds the change.
TEST(DosStamps, AgreeWithTheCLibraryAcrossChangesOfLocalTime) {
  struct Case {
    const char* zone;
    std::vector<int64_t> changes;
  };
  const Case cases[] = {
      {"Europe/Berlin", {323830800, 338950800, 1711846800, 1729990800}},
      // 00:01 local time, 03:31 UTC: not on a quarter hour; 1988 had two hours of daylight saving.
      {"America/St_Johns", {576041460, 594178260, 1268537460, 1289097060, 1730608200}},
      {"Asia/Shanghai", {515527200, 527014800}},
      // Counts leap seconds: 2016 ended with one.
      {"right/UTC", {1483228826, 1483228827}},
      // Outside MS-DOS stamps, and before 1970.
      {"Europe/Berlin", {0, 315532800, 4354819200, -86400}},
  };
  for (const Case& c : cases) {
    if (!std::filesystem::exists(std::filesystem::path("/usr/share/zoneinfo") / c.zone)) {
      ADD_FAILURE() << c.zone << " is not installed";
      continue;
    }
    const ScopedTimeZone zone(c.zone);
    for (const int64_t change : c.changes) {
      for (int64_t t = change - 3600; t <= change + 3600; t += 61) {
        ASSERT_EQ(DosStampFromLocalTime(t), SystemStamp(t)) << c.zone << " " << t;
      }
      for (int64_t t = change - 2; t <= change + 2; ++t) {
        ASSERT_EQ(DosStampFromLocalTime(t), SystemStamp(t)) << c.zone << " " << t;
      }
    }
  }
}

// A new zone counts from the next stamp on.
TEST(DosStamps, FollowAChangeOfZoneAtOnce) {
  const int64_t when = 1711846800 + 600;
  for (int round = 0; round < 3; ++round) {
    for (const char* name : {"Europe/Berlin", "Asia/Shanghai", "America/St_Johns"}) {
      const ScopedTimeZone zone(name);
      for (int64_t t = when; t < when + 3; ++t) EXPECT_EQ(DosStampFromLocalTime(t), SystemStamp(t)) << name;
    }
  }
}
#endif

}  // namespace
}  // namespace corvane
