#include "platform/local_time.h"

#include <windows.h>

namespace corvane {

int LocalUtcOffset() {
  TIME_ZONE_INFORMATION zone{};
  const DWORD kind = ::GetTimeZoneInformation(&zone);
  LONG bias = zone.Bias;
  if (kind == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
  if (kind == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
  // The system counts minutes to add to local time to get UTC.
  return kind == TIME_ZONE_ID_INVALID ? 0 : static_cast<int>(-bias);
}

}  // namespace corvane
