/*
 * Checks that MsTicks and TickCount advance at one per millisecond, and that ScopedClockOverride
 * puts FakeClocks in place of either counter or both until it leaves scope.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace corvane {
namespace {

TEST(Clock, MsTicksCountsMillisecondsFromTenThousand) {
  const uint32_t first = MsTicks();
  const uint32_t tick_first = TickCount();
  EXPECT_GE(first, 10000u);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Both clocks move at one per millisecond; the upper bound only catches a wrong unit.
  EXPECT_GE(MsTicks() - first, 30u);
  EXPECT_LT(MsTicks() - first, 5000u);
  EXPECT_GE(TickCount() - tick_first, 30u);
  EXPECT_LT(TickCount() - tick_first, 5000u);
}

TEST(Clock, FakeClocksReplaceBothCountersWhileInScope) {
  FakeClock ms_ticks(10000), tick(4294967000u);
  {
    ScopedClockOverride override(&ms_ticks, &tick);
    EXPECT_EQ(MsTicks(), 10000u);
    ms_ticks.Advance(8000);
    // 4294967000 + 500 = 4294967500, which modulo 2^32 is 204, the value expected just below.
    tick.Advance(500);  // wraps around
    EXPECT_EQ(MsTicks(), 18000u);
    EXPECT_EQ(MsTicksClock().Now(), 18000u);
    EXPECT_EQ(TickCount(), 204u);
    // Unsigned subtraction undoes the wrap, giving back the 500 advanced.
    EXPECT_EQ(SystemTickClock().Now() - 4294967000u, 500u);
  }
  EXPECT_NE(MsTicks(), 18000u);
  EXPECT_NE(TickCount(), 204u);
}

TEST(Clock, OverrideOfOneClockLeavesTheOtherReal) {
  FakeClock tick(5);
  // nullptr leaves that counter on the real clock.
  ScopedClockOverride override(nullptr, &tick);
  EXPECT_EQ(TickCount(), 5u);
  EXPECT_GE(MsTicks(), 10000u);
}

}  // namespace
}  // namespace corvane
