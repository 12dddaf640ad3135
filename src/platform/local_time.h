#pragma once

#include <cstdint>

namespace corvane {

// The offset of local time from UTC in force now, in minutes, east positive (China: +480).
int LocalUtcOffset();

// A file time counted in local time turned into one counted in UTC, with the offset in force now,
// so that it undoes a conversion to local time that used LocalUtcOffset. 0 stands for "no time"
// and stays 0; so does a result outside the range of file times.
uint64_t LocalFileTimeToFileTime(uint64_t local_file_time);

}  // namespace corvane
