/*
 * Converts a local file time to UTC by subtracting the current offset in 100-nanosecond units,
 * giving 0 for 0 and for any result at or below zero or past the signed 64-bit range.
 */
#include "platform/local_time.h"

#include <limits>

namespace corvane {

uint64_t LocalFileTimeToFileTime(uint64_t local_file_time) {
  if (local_file_time == 0) return 0;
  constexpr int64_t kUnitsPerMinute = 60LL * 10000000LL;
  const int64_t shift = static_cast<int64_t>(LocalUtcOffset()) * kUnitsPerMinute;
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (local_file_time > kMax) return 0;
  const int64_t local = static_cast<int64_t>(local_file_time);
  // Example: an offset of +480 gives a shift of 288,000,000,000 units, so any local time up to
  // that value returns 0.
  if (shift > 0 && local <= shift) return 0;
  if (shift < 0 && local > std::numeric_limits<int64_t>::max() + shift) return 0;
  return static_cast<uint64_t>(local - shift);
}

}  // namespace corvane
