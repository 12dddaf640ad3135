/*
 * Exercises how MessageLoop quits, waits and copes with throwing handlers. Most tests use the
 * fixture's fake clock and drive delivery by hand with PumpPending. One test runs Run on a real
 * waiter, so another thread has to wake it. RequestQuit ends Run after the message in hand and
 * leaves the rest queued for a later pump.
 */
#include "ui/message_loop.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ui/headless/headless_waiter.h"
#include "ui/messages.h"
#include "ui/post_message.h"
#include "ui/window.h"
#include "ui_test_support.h"

namespace corvane {
namespace {

using test::CountedPayload;
using test::HeadlessLoopTest;
using test::Received;

constexpr uint32_t kProbe = WM_USER + 500;

// Runs on the real clock: the loop really sleeps until the other thread wakes it.
TEST(MessageLoopQuit, AQuitFromAnotherThreadEndsAWaitingLoop) {
  MessageLoop loop(std::make_unique<HeadlessWaiter>());
  std::promise<void> handled;
  int delivered = 0;
  Window window(loop, "quit", [&](const Message&) {
    // Only the first delivery fulfils the promise, because calling set_value a second time on a
    // std::promise throws.
    if (++delivered == 1) handled.set_value();
  });
  std::jthread quitter([&, handle = window.Handle()] {
    PostMessage(handle, kProbe, 0, 0);
    // Quitting only after the handler has run forces Run to deliver the probe first. That makes
    // delivered exactly 1 when Run returns.
    handled.get_future().wait();
    loop.RequestQuit();
  });
  loop.Run();
  EXPECT_EQ(delivered, 1);
}

TEST_F(HeadlessLoopTest, AQuitBeforeRunEndsItAtOnceAndIsConsumed) {
  Window window(loop_, "quit", Recorder());
  loop_.RequestQuit();
  // A pending quit counts as something to wake for, so even a zero-timeout wait reports true.
  EXPECT_TRUE(loop_.WaitMessage(0));
  loop_.Run();
  // Run returned at once and used up the quit. Later posts are therefore still accepted and
  // delivered by a plain pump.
  ASSERT_TRUE(PostMessage(window.Handle(), kProbe, 1, 2));
  EXPECT_EQ(loop_.PumpPending(), 1u);
  EXPECT_EQ(received_, (std::vector<Received>{{kProbe, 1, 2}}));
}

TEST_F(HeadlessLoopTest, QuitEndsRunAfterTheCurrentMessageAndKeepsTheRestQueued) {
  Window window(loop_, "quit", [&](const Message& message) {
    received_.push_back(Received{message.message, message.wparam, message.lparam});
    // Quitting from the first message (wparam 0) leaves wparam 1, 2 and 3 queued. The next
    // PumpPending delivers those three, ending with wparam 3.
    if (message.wparam == 0) loop_.RequestQuit();
  });
  for (uint32_t i = 0; i < 4; ++i) ASSERT_TRUE(PostMessage(window.Handle(), kProbe, i, 0));
  loop_.Run();
  EXPECT_EQ(received_, (std::vector<Received>{{kProbe, 0, 0}}));
  EXPECT_EQ(loop_.PumpPending(), 3u);
  EXPECT_EQ(received_.back(), (Received{kProbe, 3, 0}));
}

TEST_F(HeadlessLoopTest, AThrowingHandlerIsLoggedAndTheLoopGoesOn) {
  std::vector<MessageParam> handled;
  Window window(loop_, "throws", [&](const Message& message) {
    handled.push_back(message.wparam);
    switch (message.wparam) {
      case 0: throw std::runtime_error("broken handler");
      // A thrown value that is not a std::exception is logged as "unknown exception" instead of by
      // its message.
      case 1: throw 42;
      case 2: loop_.RequestQuit();
    }
  });
  // Only the first, throwing message carries a payload, so Live() reaching 0 shows the payload is
  // freed even though its handler failed.
  ASSERT_TRUE(PostMessage(window.Handle(), kProbe, 0, 0, std::make_unique<CountedPayload>(0)));
  ASSERT_TRUE(PostMessage(window.Handle(), kProbe, 1, 0));
  ASSERT_TRUE(PostMessage(window.Handle(), kProbe, 2, 0));
  ::testing::internal::CaptureStderr();
  loop_.Run();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(handled, (std::vector<MessageParam>{0, 1, 2}));
  EXPECT_NE(log.find("broken handler"), std::string::npos) << log;
  EXPECT_NE(log.find("unknown exception"), std::string::npos) << log;
  EXPECT_EQ(CountedPayload::Live(), 0) << "the payload of a failed message is freed too";
}

TEST_F(HeadlessLoopTest, AThrowingTimerHandlerKeepsItsTimer) {
  int ticks = 0;
  Window window(loop_, "throws", [&](const Message&) {
    ++ticks;
    throw std::runtime_error("broken timer");
  });
  // Each 30 ms step below makes the timer due once. If a throw dropped the timer, ticks would stop
  // at 1.
  ASSERT_TRUE(window.SetTimer(1, 30));
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    clock_.Advance(30);
    loop_.PumpPending();
  }
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ticks, 3);
}

TEST_F(HeadlessLoopTest, WaitMessageReturnsWhenAnotherThreadPosts) {
  Window window(loop_, "wait", Recorder());
  // No message is queued and the fake clock is still, so a zero-timeout wait finds nothing.
  EXPECT_FALSE(loop_.WaitMessage(0));
  std::jthread poster([handle = window.Handle()] { PostMessage(handle, kProbe, 5, 6); });
  // The fake clock never moves, so only the post can end this wait.
  EXPECT_TRUE(loop_.WaitMessage(1000));
  EXPECT_EQ(loop_.PumpPending(), 1u);
  EXPECT_EQ(received_, (std::vector<Received>{{kProbe, 5, 6}}));
}

}  // namespace
}  // namespace corvane
