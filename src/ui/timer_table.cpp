/*
 * Keeps timers in an ordered map from (window id, timer id) to interval, start tick and serial.
 * TakeDue restarts the due timers and hands out their serials. StillSet compares those serials
 * later, so the loop skips a timer that an earlier handler of the same round killed or set again.
 */
#include "ui/timer_table.h"

#include <algorithm>

namespace corvane {

void TimerTable::Set(WindowHandle window, uint32_t timer_id, uint32_t interval_ms, uint32_t now) {
  // Every Set draws a new serial, even when it restarts a running timer, so an older DueTimer no
  // longer matches. An interval of 0 ms is stored as 10.
  timers_[Key{window.Id(), timer_id}] = Timer{std::max(interval_ms, kMinimumIntervalMs), now, ++last_serial_};
}

bool TimerTable::Kill(WindowHandle window, uint32_t timer_id) {
  return timers_.erase(Key{window.Id(), timer_id}) > 0;
}

void TimerTable::KillAllOf(WindowHandle window) {
  // Matches on the window id half of the key, so other windows' timers stay.
  std::erase_if(timers_, [&](const auto& entry) { return entry.first.first == window.Id(); });
}

std::vector<TimerTable::DueTimer> TimerTable::TakeDue(uint32_t now) {
  std::vector<DueTimer> due;
  for (auto& [key, timer] : timers_) {
    if (Remaining(timer, now) != 0) continue;
    timer.started = now;
    due.push_back(DueTimer{WindowHandle(key.first), key.second, timer.serial});
  }
  return due;
}

bool TimerTable::StillSet(const DueTimer& timer) const {
  const auto it = timers_.find(Key{timer.window.Id(), timer.timer_id});
  return it != timers_.end() && it->second.serial == timer.serial;
}

std::optional<uint32_t> TimerTable::MsUntilNextDue(uint32_t now) const {
  std::optional<uint32_t> next;
  for (const auto& [key, timer] : timers_) {
    const uint32_t remaining = Remaining(timer, now);
    // Keeps the smallest remaining time over all timers, so the result is 0 as soon as any one is
    // due.
    if (!next || remaining < *next) next = remaining;
  }
  return next;
}

uint32_t TimerTable::Remaining(const Timer& timer, uint32_t now) {
  const uint32_t elapsed = now - timer.started;
  // Elapsed time is an unsigned difference: started 4294967290 and now 6 give 12, so a 10 ms timer
  // is due across the wrap.
  return elapsed >= timer.interval_ms ? 0 : timer.interval_ms - elapsed;
}

}  // namespace corvane
