#pragma once

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>

namespace corvane {

inline constexpr uint32_t kWaitForever = UINT32_MAX;

// The time-out of a wait that may be resumed after an interruption: each poll gets what is left.
class PollDeadline {
public:
  explicit PollDeadline(uint32_t timeout_ms)
      : forever_(timeout_ms == kWaitForever), end_(Clock::now() + std::chrono::milliseconds(timeout_ms)) {}

  // The poll time-out for now: the milliseconds left (rounded up, 0 once past), -1 for no limit.
  int PollTimeout() const {
    if (forever_) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
  }

private:
  using Clock = std::chrono::steady_clock;
  bool forever_;
  Clock::time_point end_;
};

}  // namespace corvane
