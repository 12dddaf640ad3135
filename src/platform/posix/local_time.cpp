/*
 * Gives the current offset of local time from UTC in minutes, or zero when localtime_r fails.
 */
#include "platform/local_time.h"

#include <ctime>

namespace corvane {

int LocalUtcOffset() {
  const time_t now = ::time(nullptr);
  tm local{};
  if (!::localtime_r(&now, &local)) return 0;
  return static_cast<int>(local.tm_gmtoff / 60);
}

}  // namespace corvane
