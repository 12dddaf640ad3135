/*
 * Provides the two process clocks, plus overrides for tests. MsTicks counts from 10000 at start,
 * and TickCount gives the monotonic milliseconds. Each reads an atomic override pointer first and
 * falls back to the real clock. MsTicksClock and SystemTickClock return objects that call through
 * MsTicks and TickCount, so code holding them also follows an active ScopedClockOverride.
 */
#include "platform/clock.h"

#include <chrono>

namespace corvane {
namespace {

uint32_t MonotonicMs() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  // Truncation to 32 bits wraps about every 49.7 days; users compare values only by unsigned
  // difference.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// Derived from the monotonic clock rather than counted by a 1 ms timer thread: the same values,
// without a thread that must be started and stopped.
class ProcessMsTicks final : public TickClock {
public:
  ProcessMsTicks() : start_(MonotonicMs()) {}
  // The difference wraps too: a start of 4294967290 and a monotonic value of 10 mean 16 ms
  // elapsed, giving 10016.
  uint32_t Now() const override { return 10000u + (MonotonicMs() - start_); }

private:
  uint32_t start_;
};

class SystemTick final : public TickClock {
public:
  uint32_t Now() const override { return MonotonicMs(); }
};

const ProcessMsTicks& RealMsTicks() {
  static const ProcessMsTicks clock;
  return clock;
}

const SystemTick kSystemTick;

// Starts the process counter at static initialisation so that "program start" means just that.
[[maybe_unused]] const TickClock& kStartAtLoad = RealMsTicks();

std::atomic<const TickClock*> g_ms_ticks{nullptr};
std::atomic<const TickClock*> g_tick_count{nullptr};

}  // namespace

uint32_t MsTicks() {
  const TickClock* clock = g_ms_ticks.load(std::memory_order_acquire);
  // Acquire pairs with the release store, so a clock installed by an override is fully visible
  // before it is called.
  return clock ? clock->Now() : RealMsTicks().Now();
}

uint32_t TickCount() {
  const TickClock* clock = g_tick_count.load(std::memory_order_acquire);
  return clock ? clock->Now() : kSystemTick.Now();
}

namespace {
class OverriddenMsTicks final : public TickClock {
public:
  uint32_t Now() const override { return MsTicks(); }
};
class OverriddenTickCount final : public TickClock {
public:
  uint32_t Now() const override { return TickCount(); }
};
}  // namespace

const TickClock& MsTicksClock() {
  static const OverriddenMsTicks clock;
  return clock;
}

const TickClock& SystemTickClock() {
  static const OverriddenTickCount clock;
  return clock;
}

ScopedClockOverride::ScopedClockOverride(const TickClock* ms_ticks, const TickClock* tick_count)
    : previous_ms_ticks_(g_ms_ticks.load()), previous_tick_count_(g_tick_count.load()) {
  if (ms_ticks) g_ms_ticks.store(ms_ticks, std::memory_order_release);
  if (tick_count) g_tick_count.store(tick_count, std::memory_order_release);
}

ScopedClockOverride::~ScopedClockOverride() {
  g_ms_ticks.store(previous_ms_ticks_, std::memory_order_release);
  g_tick_count.store(previous_tick_count_, std::memory_order_release);
}

}  // namespace corvane
