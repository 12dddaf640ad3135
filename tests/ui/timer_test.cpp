#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "ui/headless/headless_waiter.h"
#include "ui/message_loop.h"
#include "ui/messages.h"
#include "ui/post_message.h"
#include "ui/window.h"
#include "ui_test_support.h"

namespace corvane {
namespace {

using test::HeadlessLoopTest;

// Timer ids delivered, in order, each time the clock is moved on and pending work is pumped.
class TimerTest : public HeadlessLoopTest {
protected:
  MessageHandler TimerRecorder() {
    return [this](const Message& message) {
      if (message.message == WM_TIMER && message.lparam == 0) fired_.push_back(message.wparam);
    };
  }

  std::vector<MessageParam> AdvanceAndPump(uint32_t ms) {
    clock_.Advance(ms);
    fired_.clear();
    loop_.PumpPending();
    return fired_;
  }

  std::vector<MessageParam> fired_;
};

using Fired = std::vector<MessageParam>;

TEST_F(TimerTest, FireOnTheClocksScheduleAndALateTimerFiresOnce) {
  struct Step {
    uint32_t advance;
    Fired fired;
  };
  const Step steps[] = {
      {29, {}},  {1, {1}},     {29, {}}, {1, {1}},  // timer 1: every 30 ms
      {40, {1, 2}},                                // t=100: both
      {95, {1}},                                   // t=195: timer 1 late by 65 ms fires once
      {29, {2}},                                   // t=224: timer 2, 124 ms after its last firing
      {1, {1}},                                    // t=225: timer 1, a full interval after t=195
  };
  // The second start runs the schedule across the wrap-around of the 32-bit tick.
  for (const uint32_t start : {10000u, 0xFFFFFFC0u}) {
    clock_.Set(start);
    Window window(loop_, "timers", TimerRecorder());
    ASSERT_TRUE(window.SetTimer(1, 30));
    ASSERT_TRUE(window.SetTimer(2, 100));
    uint32_t elapsed = 0;
    for (const Step& step : steps) {
      elapsed += step.advance;
      EXPECT_EQ(AdvanceAndPump(step.advance), step.fired) << "start " << start << ", t=" << elapsed;
    }
  }
}

TEST_F(TimerTest, KillStopsATimerAndSettingAgainRestartsIt) {
  Window window(loop_, "timers", TimerRecorder());
  ASSERT_TRUE(window.SetTimer(7, 30));
  EXPECT_TRUE(window.KillTimer(7));
  EXPECT_FALSE(window.KillTimer(7));
  EXPECT_EQ(AdvanceAndPump(30), Fired{});

  ASSERT_TRUE(window.SetTimer(7, 30));
  EXPECT_EQ(AdvanceAndPump(20), Fired{});
  ASSERT_TRUE(window.SetTimer(7, 50));
  EXPECT_EQ(AdvanceAndPump(30), Fired{}) << "setting a running timer restarts it";
  EXPECT_EQ(AdvanceAndPump(20), Fired{7});
}

TEST_F(TimerTest, ZeroIntervalIsRaisedToTheMinimum) {
  Window window(loop_, "timers", TimerRecorder());
  ASSERT_TRUE(window.SetTimer(1, 0));
  EXPECT_EQ(AdvanceAndPump(0), Fired{});
  EXPECT_EQ(AdvanceAndPump(9), Fired{});
  EXPECT_EQ(AdvanceAndPump(1), Fired{1});
}

TEST_F(TimerTest, ATimerKilledByAnEarlierHandlerOfTheSameRoundDoesNotFire) {
  std::optional<Window> window;
  bool first_round = true;
  window.emplace(loop_, "timers", [&](const Message& message) {
    fired_.push_back(message.wparam);
    if (message.wparam == 1 && std::exchange(first_round, false)) {
      window->KillTimer(2);
      window->KillTimer(3);
      window->SetTimer(3, 30);
    }
  });
  for (uint32_t id : {1u, 2u, 3u}) ASSERT_TRUE(window->SetTimer(id, 30));
  EXPECT_EQ(AdvanceAndPump(30), Fired{1});
  EXPECT_EQ(AdvanceAndPump(30), (Fired{1, 3}));
}

TEST_F(TimerTest, TimersGoWithTheirWindow) {
  std::optional<Window> window(std::in_place, loop_, "timers", TimerRecorder());
  ASSERT_TRUE(window->SetTimer(1, 30));
  window.reset();
  EXPECT_EQ(AdvanceAndPump(30), Fired{});
  EXPECT_FALSE(loop_.WaitMessage(0));
}

TEST_F(TimerTest, ADueTimerEndsAWait) {
  Window window(loop_, "timers", TimerRecorder());
  ASSERT_TRUE(window.SetTimer(1, 30));
  EXPECT_FALSE(loop_.WaitMessage(0));
  clock_.Advance(30);
  EXPECT_TRUE(loop_.WaitMessage(0));
  EXPECT_TRUE(loop_.WaitMessage(1000));
  EXPECT_EQ(loop_.PumpPending(), 1u);
  EXPECT_FALSE(loop_.WaitMessage(0));
}

// Posted messages are handled before the timers of the same round, and a stream of posts cannot
// hold a due timer back for more than one round.
TEST_F(TimerTest, PostedMessagesDoNotStarveTimers) {
  std::vector<uint32_t> order;
  Window window(loop_, "timers", [&](const Message& message) {
    order.push_back(message.message);
    if (message.message == WM_USER) PostMessage(window.Handle(), WM_USER, 0, 0);
  });
  ASSERT_TRUE(window.SetTimer(1, 30));
  ASSERT_TRUE(PostMessage(window.Handle(), WM_USER, 0, 0));
  clock_.Advance(30);
  EXPECT_EQ(loop_.PumpPending(), 2u);
  EXPECT_EQ(order, (std::vector<uint32_t>{WM_USER, WM_TIMER}));
}

}  // namespace
}  // namespace corvane
