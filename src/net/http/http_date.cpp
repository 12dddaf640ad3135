/*
 * Parses the date text of an HTTP header into a DateTime, a day count whose fraction is the time
 * of day, in local time. ParseHttpDate splits the text into blank-separated words, upper-cases
 * each and lets ApplyToken place it into one DateParts record. ComposeLocal then fills in missing
 * parts, clamps them and moves the result from the parsed zone to local time. ZoneOffsetFromName,
 * ClockTimeFromText and MonthFromName classify single words, and DateTimeToFileStamp turns a
 * DateTime into 100-ns units since 1601.
 */
#include "net/http/http_date.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <cmath>
#include <limits>
#include <string>

#include "base/text_helpers.h"
#include "platform/local_time.h"

namespace corvane {
namespace {

struct ZoneName {
  std::string_view name;
  int hours;
};

// Hours east of UTC per zone name; searched in order by exact comparison, so only upper-case names
// match, which ParseHttpDate ensures.
constexpr ZoneName kZones[] = {
    {"UT", 0},     {"UTC", 0},    {"GMT", 0},    {"WET", 0},
    {"CET", 1},    {"FWT", 1},    {"MET", 1},    {"MEWT", 1},  {"SWT", 1},
    {"EET", 2},    {"MEST", 2},   {"MESZ", 2},   {"SST", 2},   {"FST", 2},  {"CEST", 2},
    {"BT", 3},     {"ZP4", 4},    {"ZP5", 5},    {"ZP6", 6},   {"WAST", 7},
    {"CCT", 8},    {"WADT", 8},   {"JST", 9},    {"GST", 10},  {"EADT", 11},
    {"IDLE", 12},  {"NZST", 12},  {"NZT", 12},   {"NZDT", 13},
    {"WAT", -1},   {"BST", -1},   {"AT", -2},    {"ADT", -3},
    {"AST", -4},   {"EDT", -4},   {"EST", -5},   {"CDT", -5},
    {"CST", -6},   {"MDT", -6},   {"MST", -7},   {"PDT", -7},
    {"PST", -8},   {"YDT", -8},   {"YST", -9},   {"HDT", -9},
    {"AHST", -10}, {"CAT", -10},  {"HST", -10},  {"EAST", -10},
    {"NT", -11},   {"IDLW", -12},
};

// A signed decimal that fits 32 bits, else 0.
int IntegerValue(std::string_view text) {
  // A leading "+" is dropped, and "+-5" is refused because from_chars would accept the "-5" left
  // over.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return 0;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters ("12a") or an out-of-range value give 0, so 0 also means "not a number".
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// A time part of one or two digits below limit; -1 when it is not one.
int TimePart(std::string_view part, int limit) {
  if (part.empty() || part.size() > 2) return -1;
  int value = 0;
  for (const char c : part) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  // Example: "7" with limit 24 gives 7, "24" gives -1, "123" gives -1.
  return value < limit ? value : -1;
}

// zone is in minutes east of UTC and time a fraction of a day; 0 in day, month or year means that
// part has not been seen yet.
struct DateParts {
  int day = 0;
  int month = 0;
  int year = 0;
  int zone = 0;
  DateTime time = 0;
};

void ApplyToken(const std::string& token, DateParts& parts) {
  // Zones are tried first, so a signed word such as "+0800" never counts as a number.
  if (ZoneOffsetFromName(token, parts.zone)) return;
  const int number = IntegerValue(token);
  // The first number from 1 to 31 becomes the day, for example the 06 of "06 NOV 1994".
  if (number > 0 && number < 32 && parts.day == 0) {
    parts.day = number;
  } else if (number > 0 && parts.year == 0 && (parts.month != 0 || number > 12)) {
    parts.year = number;
    // Two-digit years: 5 becomes 2005, 31 becomes 2031, 50 becomes 1950; four-digit years stay as
    // they are.
    if (parts.year < 32) parts.year += 2000;
    if (parts.year < 1000) parts.year += 1900;
  } else if (std::count(token.begin(), token.end(), ':') >= 2) {
    const DateTime time = ClockTimeFromText(token);
    if (time != -1) parts.time = time;
  } else if (token == "DST") {
    // DST adds an hour to the zone seen so far, bounded so that the addition cannot overflow.
    if (parts.zone <= std::numeric_limits<int>::max() - 60) parts.zone += 60;
  } else {
    const int month = MonthFromName(token);
    // The first month name wins; other words, such as weekday names, match nothing and are
    // dropped.
    if (month > 0 && parts.month == 0) parts.month = month;
  }
}

// The date of the parts, shifted from their zone to local time.
DateTime ComposeLocal(const DateParts& parts) {
  const int year = parts.year == 0 ? 1980 : parts.year;
  const int month = std::clamp(parts.month, 1, 12);
  // The day is clamped to the month's length: 31 with February 2023 gives 28.
  const int day = std::clamp(parts.day, 1, DaysInMonth(year, month));
  // Example: zone 0 with LocalUtcOffset() at 120 gives a shift of -120 minutes, so 23:00 becomes
  // 25:00, and the floor division below carries it to 01:00 on the next day.
  const int64_t shift_minutes = static_cast<int64_t>(parts.zone) - LocalUtcOffset();
  int64_t days = DaysFromCivil(year, month, day);
  int64_t ms = std::llround(parts.time * kMsPerDay) - shift_minutes * 60000;
  // Floor division and modulo keep ms within one day even when the shift makes it negative,
  // borrowing a day.
  days += FloorDiv(ms, kMsPerDay);
  ms = FloorMod(ms, kMsPerDay);
  return static_cast<DateTime>(days) + static_cast<DateTime>(ms) / kMsPerDay;
}

}  // namespace

bool ZoneOffsetFromName(std::string_view token, int& minutes) {
  if (token.starts_with('+') || token.starts_with('-')) {
    if (token == "-0000") {
      // With the local offset as the zone, the shift in ComposeLocal becomes 0.
      minutes = LocalUtcOffset();
    } else if (token.size() > 4) {
      // Example: "+0530" gives 5*60+30 = 330, and "-0800" gives -480.
      const int offset = IntegerValue(token.substr(1, 2)) * 60 + IntegerValue(token.substr(3, 2));
      minutes = token.front() == '-' ? -offset : offset;
    }
    // Any word with a leading sign is claimed as a zone, even when no offset could be read from
    // it.
    return true;
  }
  const auto zone = std::find_if(std::begin(kZones), std::end(kZones), [&](const ZoneName& z) { return z.name == token; });
  if (zone == std::end(kZones)) return false;
  minutes = zone->hours * 60;
  return true;
}

DateTime ClockTimeFromText(std::string_view token) {
  const size_t last_colon = token.rfind(':');
  // More than two characters after the last colon are cut to two: "08:49:37.5" becomes "08:49:37".
  if (last_colon != std::string_view::npos && token.size() - last_colon - 1 > 2) {
    token = token.substr(0, last_colon + 3);
  }
  const size_t first_colon = token.find(':');
  if (first_colon == std::string_view::npos) return -1;
  const int hours = TimePart(token.substr(0, first_colon), 24);
  std::string_view rest = token.substr(first_colon + 1);
  const size_t second_colon = rest.find(':');
  // Without a second colon the whole rest is the minutes, and the seconds are 0.
  const int minutes = TimePart(rest.substr(0, second_colon), 60);
  const int seconds = second_colon == std::string_view::npos ? 0 : TimePart(rest.substr(second_colon + 1), 60);
  if (hours < 0 || minutes < 0 || seconds < 0) return -1;
  // Example: 12:00:00 gives 43200 / 86400 = 0.5.
  return (hours * 3600 + minutes * 60 + seconds) / 86400.0;
}

int MonthFromName(std::string_view token) {
  static constexpr std::array<std::string_view, 12> kMonths{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  if (token.size() != 3) return 0;
  const std::string upper = UpperAscii(token);
  const auto month = std::find(kMonths.begin(), kMonths.end(), upper);
  return month == kMonths.end() ? 0 : static_cast<int>(month - kMonths.begin()) + 1;
}

DateTime ParseHttpDate(std::string_view text) {
  if (text.empty()) return 0;
  // Dashes between date parts become blanks; one after a blank starts a zone ("-0800") and stays.
  const std::string spaced = ReplaceAll(ReplaceAll(ReplaceAll(text, " -", " #"), "-", " "), " #", " -");
  // The words between runs of blanks, in order; this is what taking trimmed blank-separated
  // tokens one by one yields, without copying the rest of the text for every token.
  DateParts parts;
  std::string_view rest = spaced;
  while (!rest.empty()) {
    const size_t end = rest.find(' ');
    const std::string_view word = rest.substr(0, end);
    // Upper-casing here lets zone names, "DST" and month names match in any case.
    if (!word.empty()) ApplyToken(UpperAscii(word), parts);
    // Runs of blanks leave empty words, which are skipped.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return ComposeLocal(parts);
}

uint64_t DateTimeToFileStamp(DateTime value) {
  static const int64_t kFirstDay = DaysFromCivil(1601, 1, 1);
  static const int64_t kEndDay = DaysFromCivil(10000, 1, 1);
  constexpr int64_t kUnitsPerMs = 10000;
  // The coarse bound, one day wider on each side, rejects non-finite and huge values before
  // llround; the exact day check follows after rounding.
  if (!std::isfinite(value) || value < static_cast<DateTime>(kFirstDay - 1) ||
      value > static_cast<DateTime>(kEndDay + 1)) {
    return 0;
  }
  const int64_t ms = std::llround(value * kMsPerDay);
  const int64_t days = FloorDiv(ms, kMsPerDay);
  if (days < kFirstDay || days >= kEndDay) return 0;
  // Example: noon on 1 January 1601 gives half a day's milliseconds times 10000 units of 100 ns.
  return static_cast<uint64_t>((days - kFirstDay) * kMsPerDay + FloorMod(ms, kMsPerDay)) * kUnitsPerMs;
}

}  // namespace corvane
