#pragma once

#include <condition_variable>
#include <mutex>

#include "ui/loop_waiter.h"

namespace corvane {

// Waiting without any display: a condition variable with a sticky wake flag, so that a wake that
// comes before the wait is not lost.
class HeadlessWaiter final : public LoopWaiter {
public:
  void Wait(std::optional<uint32_t> timeout_ms) override;
  void Wake() override;

private:
  std::mutex mutex_;
  std::condition_variable woken_changed_;
  bool woken_ = false;
};

}  // namespace corvane
