#pragma once

#include <atomic>
#include <cstdint>

namespace corvane {

// A source of 32-bit millisecond ticks. Differences are taken in unsigned 32-bit arithmetic,
// so a wrap-around is harmless.
class TickClock {
public:
  virtual ~TickClock() = default;
  virtual uint32_t Now() const = 0;
};

// The process-wide counter of the launcher: 10000 at program start, one more every millisecond.
uint32_t MsTicks();

// The system's millisecond tick (time since boot) that the HTTP layer measures time-outs with.
uint32_t TickCount();

// The clocks behind MsTicks and TickCount; network code takes one of these as a parameter.
const TickClock& MsTicksClock();
const TickClock& SystemTickClock();

// A clock that moves only when told to, for tests.
class FakeClock final : public TickClock {
public:
  explicit FakeClock(uint32_t start = 10000) : now_(start) {}
  uint32_t Now() const override { return now_.load(std::memory_order_relaxed); }
  void Advance(uint32_t ms) { now_.fetch_add(ms, std::memory_order_relaxed); }
  void Set(uint32_t value) { now_.store(value, std::memory_order_relaxed); }

private:
  std::atomic<uint32_t> now_;
};

// While alive, MsTicks() and/or TickCount() read the given clocks (nullptr keeps the real one).
class ScopedClockOverride {
public:
  ScopedClockOverride(const TickClock* ms_ticks, const TickClock* tick_count);
  ~ScopedClockOverride();
  ScopedClockOverride(const ScopedClockOverride&) = delete;
  ScopedClockOverride& operator=(const ScopedClockOverride&) = delete;

private:
  const TickClock* previous_ms_ticks_;
  const TickClock* previous_tick_count_;
};

}  // namespace corvane
