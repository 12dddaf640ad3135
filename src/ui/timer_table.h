#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "ui/window_handle.h"

namespace corvane {

// The timers of one loop, keyed by window and timer id. Times are 32-bit ticks compared in
// unsigned arithmetic, so a wrap-around is harmless.
class TimerTable {
public:
  // Intervals below this are raised to it, so that a 0 ms timer cannot keep the loop busy.
  static constexpr uint32_t kMinimumIntervalMs = 10;

  struct DueTimer {
    WindowHandle window;
    uint32_t timer_id;
    uint64_t serial;  // tells a timer that was killed and set again apart from the one that was due
  };

  // Starts the timer, or restarts it with the new interval when it runs already.
  void Set(WindowHandle window, uint32_t timer_id, uint32_t interval_ms, uint32_t now);
  bool Kill(WindowHandle window, uint32_t timer_id);
  void KillAllOf(WindowHandle window);

  // The timers due at now, each restarted to run a full interval from now: a timer that is late
  // fires once, not once per missed interval.
  std::vector<DueTimer> TakeDue(uint32_t now);
  // False when the timer has been killed (or killed and set again) since TakeDue.
  bool StillSet(const DueTimer& timer) const;
  // Milliseconds until the next timer is due (0 when one is due); empty without timers.
  std::optional<uint32_t> MsUntilNextDue(uint32_t now) const;

private:
  using Key = std::pair<uint64_t, uint32_t>;  // window id, timer id
  struct Timer {
    uint32_t interval_ms;
    uint32_t started;  // tick of the last set or firing
    uint64_t serial;
  };

  static uint32_t Remaining(const Timer& timer, uint32_t now);

  std::map<Key, Timer> timers_;
  uint64_t last_serial_ = 0;
};

}  // namespace corvane
