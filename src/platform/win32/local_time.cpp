#include "platform/local_time.h"

#include <ctime>

namespace corvane {

// Through the C runtime, which follows the system's time zone unless TZ names another, as it
// does for every program.
int LocalUtcOffset() {
  ::_tzset();
  const __time64_t now = ::_time64(nullptr);
  tm local{};
  if (::_localtime64_s(&local, &now) != 0) return 0;
  // The local calendar read back as if it were UTC is ahead of UTC by the offset.
  return static_cast<int>((::_mkgmtime64(&local) - now) / 60);
}

}  // namespace corvane
