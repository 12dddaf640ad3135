/*
 * Converts between dates of the proleptic Gregorian calendar and day counts from 30 December 1899,
 * the two conversions being inverses, and gives leap years and month lengths. Both conversions
 * work in 400-year eras of March-based years and shift the count by the offset between 1970 and
 * 1899.
 */
#include "base/date_time.h"

namespace corvane {
namespace {

// Days from 1 January 1970 to 30 December 1899.
constexpr int64_t kDaysFrom1970To1899 = -25569;

}  // namespace

// The era-based day counting of the proleptic Gregorian calendar (eras of 400 years, 146097 days,
// with years starting in March so that the leap day comes last).
int64_t DaysFromCivil(int64_t year, int month, int day) {
  // January and February belong to the previous March-based year: 1 January 1900 is day 306 of
  // year 1899 and comes out as 2, while 30 December 1899 comes out as 0.
  const int64_t y = month <= 2 ? year - 1 : year;
  // FloorDiv keeps years before 0 in negative eras.
  const int64_t era = FloorDiv(y, 400);
  const int64_t year_of_era = y - era * 400;
  const int64_t month_from_march = month > 2 ? month - 3 : month + 9;
  const int64_t day_of_year = (153 * month_from_march + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468 - kDaysFrom1970To1899;
}

CivilDate CivilFromDays(int64_t days) {
  const int64_t z = days + kDaysFrom1970To1899 + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t day_of_era = z - era * 146097;
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  const int month = static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

bool IsLeapYear(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int64_t year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

}  // namespace corvane
