#pragma once

#include <cstdint>

namespace corvane {

// A date and time of day: whole days since 30 December 1899 plus the elapsed fraction of the day.
// The count is linear also before that day (-0.25 is 29 December 1899 18:00), so adding and
// subtracting durations works the same everywhere.
using DateTime = double;

inline constexpr int64_t kMsPerDay = 86400000;

// Days from 30 December 1899 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int month, int day);

struct CivilDate {
  int64_t year;
  int month;
  int day;
};
CivilDate CivilFromDays(int64_t days);

bool IsLeapYear(int64_t year);
int DaysInMonth(int64_t year, int month);

// Division and remainder rounding toward minus infinity, for splitting a count into days and
// the time within the day.
inline int64_t FloorDiv(int64_t value, int64_t divisor) {
  const int64_t quotient = value / divisor;
  return quotient * divisor > value ? quotient - 1 : quotient;
}
inline int64_t FloorMod(int64_t value, int64_t divisor) { return value - FloorDiv(value, divisor) * divisor; }

}  // namespace corvane
