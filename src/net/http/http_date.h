#pragma once

#include <cstdint>
#include <string_view>

#include "base/date_time.h"

namespace corvane {

// The zone of a date text (already upper case): "+hhmm"/"-hhmm" or a name of the zone table.
// "-0000" means the time is local time. True when the token is a zone; minutes (east of UTC
// positive) is then set, except for a sign followed by at most three characters ("-08"), which is
// a zone without an offset of its own and leaves minutes as it was.
bool ZoneOffsetFromName(std::string_view token, int& minutes);

// "hh:mm" or "hh:mm:ss" as a fraction of a day; what follows the seconds (".5", "+08") is
// ignored. -1 when the text is not a valid time of day.
DateTime ClockTimeFromText(std::string_view token);

// 1 to 12 for the English month abbreviations "Jan" to "Dec" in any case, else 0.
int MonthFromName(std::string_view token);

// The local date-time of an HTTP date in any of its three forms or a mail-style variant. Missing
// parts take defaults (year 1980, January, day 1, midnight, UTC); 0 for an empty text.
DateTime ParseHttpDate(std::string_view text);

// The date-time as a 64-bit file time (100-ns units since 1 January 1601) in the same zone, to the
// millisecond; 0 when it lies outside the years 1601 to 9999.
uint64_t DateTimeToFileStamp(DateTime value);

}  // namespace corvane
