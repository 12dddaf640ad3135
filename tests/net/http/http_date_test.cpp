/*
 * Tests the date helpers: the civil day count, HTTP date parsing into local DateTime, zone names
 * and signed offsets, times of day, and month names. Parsing is checked at UTC+8 and in other
 * zones through ScopedTimeZone, comparing within half a millisecond.
 */
#include "net/http/http_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/scoped_time_zone.h"

namespace corvane {
namespace {

using test::ScopedTimeZone;

DateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  // Builds a local DateTime with no zone shift, as a day number plus the fraction of the day.
  return static_cast<DateTime>(DaysFromCivil(year, month, day)) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

// Half a millisecond expressed in days, the tolerance for comparing DateTimes.
constexpr double kHalfMs = 0.5 / 86400000.0;

TEST(DateTime, DayCountStartsOn30December1899) {
  EXPECT_EQ(DaysFromCivil(1899, 12, 30), 0);
  EXPECT_EQ(DaysFromCivil(1900, 1, 1), 2);
  EXPECT_EQ(DaysFromCivil(1970, 1, 1), 25569);
  EXPECT_EQ(DaysFromCivil(2000, 3, 1), 36586);
  EXPECT_EQ(DaysFromCivil(1601, 1, 1), -109205);
  // Round-trips days over a wide span in steps of 997 and checks each day against the length of
  // its month.
  for (int64_t days = -800000; days <= 3000000; days += 997) {
    const CivilDate date = CivilFromDays(days);
    ASSERT_EQ(DaysFromCivil(date.year, date.month, date.day), days);
    ASSERT_LE(date.day, DaysInMonth(date.year, date.month));
  }
}

struct HttpDateCase {
  const char* text;
  DateTime expected;
};

// At UTC+8, like the players' machines.
TEST(ParseHttpDate, GivesTheSameInstantInLocalTime) {
  ScopedTimeZone zone("CST-8");
  // GMT dates move eight hours ahead at UTC+8. A numeric offset is applied first: +0830 turns
  // 08:49 into 00:19 UTC, then 08:19 local. "-0000" counts as local time, and an unknown name
  // counts as GMT. Bad clock times drop to midnight UTC, days past a month's end are clamped, a
  // missing year becomes 1980, and nothing readable gives 1980-01-01.
  const std::vector<HttpDateCase> cases = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", At(1994, 11, 6, 16, 49, 37)},
      {"Sunday, 06-Nov-94 08:49:37 GMT", At(1994, 11, 6, 16, 49, 37)},
      {"Sun Nov  6 08:49:37 1994", At(1994, 11, 6, 16, 49, 37)},
      {"sun, 06 nov 1994 08:49:37 gmt", At(1994, 11, 6, 16, 49, 37)},
      {"Sun, 06 Nov 1994 08:49:37 +0800", At(1994, 11, 6, 8, 49, 37)},
      {"Sun, 06 Nov 1994 08:49:37 -0800", At(1994, 11, 7, 0, 49, 37)},
      {"Sun, 06 Nov 1994 08:49:37 +0830", At(1994, 11, 6, 8, 19, 37)},
      {"Sun, 06 Nov 1994 08:49:37 -0000", At(1994, 11, 6, 8, 49, 37)},
      {"Sun, 06 Nov 1994 08:49:37 PST", At(1994, 11, 7, 0, 49, 37)},
      {"Sun, 06 Nov 1994 08:49:37 CST", At(1994, 11, 6, 22, 49, 37)},
      {"Sun, 06 Nov 1994 08:49:37 EDT DST", At(1994, 11, 6, 19, 49, 37)},
      {"Sun, 06 Nov 1994 08:49:37 NZDT", At(1994, 11, 6, 3, 49, 37)},
      {"Sun, 06 Nov 1994 08:49:37 XYZ", At(1994, 11, 6, 16, 49, 37)},
      {"Sun, 06 Nov 1994 08:49:37 GMT -08", At(1994, 11, 6, 16, 49, 37)},
      {"Sat, 01 Jan 2000 01:00:00 +1200", At(1999, 12, 31, 21, 0, 0)},
      {"Fri, 31 Dec 1999 23:30:00 GMT", At(2000, 1, 1, 7, 30, 0)},
      {"06 Nov 05 10:20:30.5 GMT", At(2005, 11, 6, 18, 20, 30)},
      {"06 Nov 1994 10:20:30+08 GMT", At(1994, 11, 6, 18, 20, 30)},
      {"06 Nov 1994 25:61:00 GMT", At(1994, 11, 6, 8, 0, 0)},
      {"31 Feb 2001", At(2001, 2, 28, 8, 0, 0)},
      {"31 Feb 2000", At(2000, 2, 29, 8, 0, 0)},
      {"31 Apr 1999 GMT", At(1999, 4, 30, 8, 0, 0)},
      {"Nov 6", At(1980, 11, 6, 8, 0, 0)},
      {"Nov 6 1994", At(1994, 11, 6, 8, 0, 0)},
      {"garbage", At(1980, 1, 1, 8, 0, 0)},
      {" ", At(1980, 1, 1, 8, 0, 0)},
      {"12 13 2001", At(2013, 1, 12, 8, 0, 0)},
      {"06 Nov 101 GMT", At(2001, 11, 6, 8, 0, 0)},
  };
  for (const HttpDateCase& c : cases) {
    EXPECT_NEAR(ParseHttpDate(c.text), c.expected, kHalfMs) << c.text;
  }
  // Only empty text gives zero; a lone blank still parses to the 1980 default.
  EXPECT_EQ(ParseHttpDate(""), 0);
}

TEST(ParseHttpDate, FollowsTheLocalZone) {
  const struct {
    const char* zone;
    DateTime expected;
  } cases[] = {
      {"UTC0", At(1994, 11, 6, 8, 49, 37)},
      {"EST+5", At(1994, 11, 6, 3, 49, 37)},
      {"NPT-5:45", At(1994, 11, 6, 14, 34, 37)},
  };
  for (const auto& c : cases) {
    ScopedTimeZone zone(c.zone);
    // Example: at NPT-5:45, 08:49:37 GMT becomes 14:34:37.
    EXPECT_NEAR(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), c.expected, kHalfMs) << c.zone;
  }
}

TEST(ZoneOffsetFromName, KnowsEveryZoneOfItsTable) {
  const struct {
    const char* name;
    int hours;
  } zones[] = {
      {"UT", 0},     {"UTC", 0},    {"GMT", 0},    {"WET", 0},    {"CET", 1},    {"FWT", 1},   {"MET", 1},
      {"MEWT", 1},   {"SWT", 1},    {"EET", 2},    {"MEST", 2},   {"MESZ", 2},   {"SST", 2},   {"FST", 2},
      {"CEST", 2},   {"BT", 3},     {"ZP4", 4},    {"ZP5", 5},    {"ZP6", 6},    {"WAST", 7},  {"CCT", 8},
      {"WADT", 8},   {"JST", 9},    {"GST", 10},   {"EADT", 11},  {"IDLE", 12},  {"NZST", 12}, {"NZT", 12},
      {"NZDT", 13},  {"WAT", -1},   {"BST", -1},   {"AT", -2},    {"ADT", -3},   {"AST", -4},  {"EDT", -4},
      {"EST", -5},   {"CDT", -5},   {"CST", -6},   {"MDT", -6},   {"MST", -7},   {"PDT", -7},  {"PST", -8},
      {"YDT", -8},   {"YST", -9},   {"HDT", -9},   {"AHST", -10}, {"CAT", -10},  {"HST", -10}, {"EAST", -10},
      {"NT", -11},   {"IDLW", -12},
  };
  for (const auto& zone : zones) {
    // 12345 is a sentinel that each table name must overwrite with its hours times 60.
    int minutes = 12345;
    EXPECT_TRUE(ZoneOffsetFromName(zone.name, minutes)) << zone.name;
    EXPECT_EQ(minutes, zone.hours * 60) << zone.name;
  }
}

TEST(ZoneOffsetFromName, ReadsSignedOffsetsAndRefusesOtherWords) {
  ScopedTimeZone zone("CST-8");
  const struct {
    const char* token;
    bool found;
    int minutes;  // 12345: left as it was
  } cases[] = {
      {"+0800", true, 480},   {"-0130", true, -90},    {"+0000", true, 0},   {"-0000", true, 480},
      {"+08:00", true, 480},  {"+0830", true, 510},    {"+9999", true, 6039}, {"+ab00", true, 0},
      {"-08", true, 12345},   {"+", true, 12345},      {"-", true, 12345},    {"XYZ", false, 12345},
      {"gmt", false, 12345},  {"GMT+1", false, 12345}, {"", false, 12345},    {"UTCX", false, 12345},
  };
  for (const auto& c : cases) {
    int minutes = 12345;
    EXPECT_EQ(ZoneOffsetFromName(c.token, minutes), c.found) << c.token;
    EXPECT_EQ(minutes, c.minutes) << c.token;
  }
}

TEST(ClockTimeFromText, ReadsTimesOfDayAndRefusesBadOnes) {
  const struct {
    const char* text;
    int seconds;  // -1: refused
  } cases[] = {
      {"10:20:30", 37230},    {"10:20:30.5", 37230}, {"10:20:30+08", 37230}, {"10:20", 37200},
      {"1:2:3", 3723},        {"10:20:3", 37203},    {"00:00:00", 0},        {"23:59:59", 86399},
      {"24:00:00", -1},       {"10:60:00", -1},      {"10:20:60", -1},       {"100:20:30", -1},
      {"10::30", -1},         {":20:30", -1},        {"10:20:30:40", -1},    {"10", -1},
      {"", -1},               {"ab:cd:ef", -1},      {"-1:20:30", -1},       {"10:20:", -1},
  };
  for (const auto& c : cases) {
    // A refused time returns -1.0; an accepted one is seconds divided by 86400.
    const DateTime expected = c.seconds < 0 ? -1.0 : c.seconds / 86400.0;
    EXPECT_NEAR(ClockTimeFromText(c.text), expected, kHalfMs) << c.text;
  }
}

TEST(MonthFromName, MatchesWholeAbbreviationsInAnyCase) {
  const struct {
    const char* text;
    int month;
  } cases[] = {{"Jan", 1}, {"jan", 1}, {"FEB", 2}, {"mAr", 3}, {"Apr", 4},     {"May", 5}, {"Jun", 6},
               {"Jul", 7}, {"Aug", 8}, {"Sep", 9}, {"Oct", 10}, {"Nov", 11},    {"Dec", 12}, {"January", 0},
               {"Ja", 0},  {"", 0},    {"SUN,", 0}, {"Sept", 0}, {"Dec.", 0}};
  for (const auto& c : cases) EXPECT_EQ(MonthFromName(c.text), c.month) << c.text;
}

}  // namespace
}  // namespace corvane
