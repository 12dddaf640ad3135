/*
 * Blocks the loop thread on a condition variable until the wake flag is set or the time-out
 * passes, then consumes the flag.
 */
#include "ui/headless/headless_waiter.h"

#include <chrono>

namespace corvane {

void HeadlessWaiter::Wait(std::optional<uint32_t> timeout_ms) {
  std::unique_lock lock(mutex_);
  const auto is_woken = [this] { return woken_; };
  if (timeout_ms) {
    woken_changed_.wait_for(lock, std::chrono::milliseconds(*timeout_ms), is_woken);
  } else {
    woken_changed_.wait(lock, is_woken);
  }
  // The flag is a single bool, so several Wake calls before one Wait end only that one Wait early.
  woken_ = false;
}

void HeadlessWaiter::Wake() {
  {
    const std::lock_guard lock(mutex_);
    woken_ = true;
  }
  woken_changed_.notify_one();
}

}  // namespace corvane
