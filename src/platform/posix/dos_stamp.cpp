// MS-DOS stamps of local time. localtime_r takes a lock and searches the zone's changes for every
// call; a scan stamps tens of thousands of files written within minutes of each other.
#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/fs.h"

namespace corvane {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kWindowSeconds = 15 * 60;
// The instants that windows are kept for (1970 to 2242): no sum below can overflow.
constexpr int64_t kWindowedEnd = int64_t{1} << 33;

struct CivilTime {
  int64_t year;
  int64_t month, day, hour, minute, second;
};

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

CivilTime CivilFromSeconds(int64_t seconds) {
  int64_t days = seconds / kSecondsPerDay;
  int64_t rest = seconds % kSecondsPerDay;
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day_of_year - (153 * shifted_month + 2) / 5 + 1,
          rest / 3600,  rest / 60 % 60, rest % 60};
}

int64_t SecondsFromCivil(const CivilTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * kSecondsPerDay + t.hour * 3600 + t.minute * 60 + t.second;
}

bool operator==(const CivilTime& a, const CivilTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second;
}

std::optional<CivilTime> SystemLocalTime(int64_t unix_seconds) {
  const time_t t = static_cast<time_t>(unix_seconds);
  tm local{};
  if (!::localtime_r(&t, &local)) return std::nullopt;
  return CivilTime{local.tm_year + int64_t{1900}, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                   local.tm_sec};
}

int64_t CoarseSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return now.tv_sec;
}

// How local time stood to UTC over one window of kWindowSeconds: local time is the instant plus
// offset (which takes in the leap seconds of a zone that counts them).
struct KnownWindow {
  enum class Span { kOneInstant, kWhole, kMixed };
  int64_t index = -1;
  int64_t offset = 0;
  Span span = Span::kOneInstant;
  int64_t found_at = 0;
  bool zone_named = false;
  std::string zone;  // TZ when the offset was found
};

bool SameZone(const KnownWindow& known, const char* zone) {
  return known.zone_named == (zone != nullptr) && (zone == nullptr || known.zone == zone);
}

// Both ends of the window have the offset. No zone has changed its offset twice within a quarter
// of an hour, so then every instant between has it too. The ends are asked rather than changes
// assumed on quarter hours: St. John's changed at 00:01 local time from 1987 to 2010.
bool WholeWindow(int64_t index, int64_t offset) {
  const int64_t first = index * kWindowSeconds;
  const int64_t last = first + kWindowSeconds - 1;
  return SystemLocalTime(first) == CivilFromSeconds(first + offset) &&
         SystemLocalTime(last) == CivilFromSeconds(last + offset);
}

// localtime_r's answer. The zone is the one localtime_r used when the window was found: a change
// of TZ shows at once; a new zone file read by the C library counts after a second at most, as
// if this look had come a moment earlier.
std::optional<CivilTime> LocalTime(int64_t unix_seconds) {
  thread_local KnownWindow known;
  if (unix_seconds < 0 || unix_seconds >= kWindowedEnd) return SystemLocalTime(unix_seconds);
  const int64_t index = unix_seconds / kWindowSeconds;
  const int64_t now = CoarseSeconds();
  const char* zone = std::getenv("TZ");
  if (index != known.index || now - known.found_at > 1 || !SameZone(known, zone)) {
    const std::optional<CivilTime> local = SystemLocalTime(unix_seconds);
    known.index = local ? index : -1;
    if (local) known.offset = SecondsFromCivil(*local) - unix_seconds;
    known.span = KnownWindow::Span::kOneInstant;
    known.found_at = now;
    known.zone_named = zone != nullptr;
    known.zone.assign(zone ? zone : "");
    return local;
  }
  // A second look within the window: worth asking about the whole of it.
  if (known.span == KnownWindow::Span::kOneInstant) {
    known.span = WholeWindow(index, known.offset) ? KnownWindow::Span::kWhole : KnownWindow::Span::kMixed;
  }
  if (known.span == KnownWindow::Span::kWhole) return CivilFromSeconds(unix_seconds + known.offset);
  return SystemLocalTime(unix_seconds);
}

}  // namespace

int32_t DosStampFromLocalTime(int64_t unix_seconds) {
  const std::optional<CivilTime> local = LocalTime(unix_seconds);
  if (!local || local->year < 1980 || local->year > 2107) return -1;
  const uint32_t date = static_cast<uint32_t>((local->year - 1980) << 9 | local->month << 5 | local->day);
  const uint32_t time = static_cast<uint32_t>(local->hour << 11 | local->minute << 5 | local->second / 2);
  return static_cast<int32_t>(date << 16 | time);
}

}  // namespace corvane
