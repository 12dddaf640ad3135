/*
 * Tests PostMessage across threads and its ownership of payloads. A post adds a message to the
 * target window's queue on its loop. The payload then lives until the handler has returned, or
 * until the window is destroyed with the message still queued. Posting to a destroyed or null
 * handle fails and frees the payload at once. A handle from a destroyed window stays invalid even
 * after a newer window is created.
 */
#include "ui/post_message.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

#include "ui/headless/headless_waiter.h"
#include "ui/message_loop.h"
#include "ui/messages.h"
#include "ui/window.h"
#include "ui_test_support.h"

namespace corvane {
namespace {

using test::CountedPayload;
using test::HeadlessLoopTest;
using test::Received;

constexpr uint32_t kProbe = WM_USER + 500;

TEST(PostMessageOrder, EverySenderThreadKeepsItsOwnOrder) {
  constexpr uint32_t kSenders = 8;
  constexpr uint32_t kPerSender = 4000;
  MessageLoop loop(std::make_unique<HeadlessWaiter>());
  std::vector<std::vector<MessageParam>> seen(kSenders);
  uint32_t total = 0;
  Window window(loop, "order", [&](const Message& message) {
    // wparam carries the sender's index and lparam its sequence number. at() throws if a wparam is
    // out of range.
    seen.at(message.wparam).push_back(message.lparam);
    // Quitting on the last of 8 × 4000 = 32,000 messages ends Run only once every post has been
    // delivered.
    if (++total == kSenders * kPerSender) loop.RequestQuit();
  });
  const WindowHandle handle = window.Handle();
  std::atomic<int> failed_posts{0};
  {
    std::vector<std::jthread> senders;
    for (uint32_t sender = 0; sender < kSenders; ++sender) {
      senders.emplace_back([&, sender] {
        for (uint32_t i = 0; i < kPerSender; ++i) {
          if (!PostMessage(handle, kProbe, sender, i)) failed_posts.fetch_add(1);
        }
      });
    }
    // Run executes on this thread while the senders post. The jthreads are joined as the block
    // ends, after Run has returned.
    loop.Run();
  }
  EXPECT_EQ(failed_posts.load(), 0);
  std::vector<MessageParam> in_order(kPerSender);
  std::iota(in_order.begin(), in_order.end(), 0u);
  // Only each sender's own order is checked. Messages from different senders may interleave
  // freely.
  for (uint32_t sender = 0; sender < kSenders; ++sender) EXPECT_EQ(seen[sender], in_order) << sender;
}

TEST_F(HeadlessLoopTest, DeliveredPayloadReachesTheHandlerOnceAndIsFreedAfterIt) {
  int seen_value = 0;
  int live_during_handler = 0;
  Window window(loop_, "payload", [&](const Message& message) {
    // The cast to a reference throws std::bad_cast if the payload is of another type, failing the
    // test.
    seen_value = dynamic_cast<const CountedPayload&>(*message.payload).Value();
    live_during_handler = CountedPayload::Live();
  });
  ASSERT_TRUE(PostMessage(window.Handle(), kProbe, 1, 2, std::make_unique<CountedPayload>(77)));
  EXPECT_EQ(CountedPayload::Live(), 1);
  EXPECT_EQ(loop_.PumpPending(), 1u);
  EXPECT_EQ(seen_value, 77);
  // The payload is still alive while the handler runs. The check after the pump shows it is freed
  // once the handler returns.
  EXPECT_EQ(live_during_handler, 1);
  EXPECT_EQ(CountedPayload::Live(), 0);
  // An empty second pump shows the message was delivered once and not kept.
  EXPECT_EQ(loop_.PumpPending(), 0u);
}

TEST_F(HeadlessLoopTest, PostingToAGoneWindowFailsAndFreesThePayload) {
  std::optional<Window> window(std::in_place, loop_, "gone", Recorder());
  const WindowHandle stale = window->Handle();
  ASSERT_TRUE(PostMessage(stale, kProbe, 1, 0, std::make_unique<CountedPayload>(1)));
  ASSERT_TRUE(PostMessage(stale, kProbe, 2, 0, std::make_unique<CountedPayload>(2)));
  // Destroying the window frees both queued payloads without delivering them.
  window.reset();
  EXPECT_EQ(CountedPayload::Live(), 0) << "undelivered messages go with their window";

  const Window newer(loop_, "gone", Recorder());
  // The newer window must get a different handle, or the stale handle could reach it.
  EXPECT_NE(newer.Handle(), stale);
  EXPECT_FALSE(PostMessage(stale, kProbe, 3, 0, std::make_unique<CountedPayload>(3)));
  // A default-constructed handle is null and is refused in the same way as a stale one.
  EXPECT_FALSE(PostMessage(WindowHandle(), kProbe, 4, 0, std::make_unique<CountedPayload>(4)));
  EXPECT_EQ(CountedPayload::Live(), 0);
  EXPECT_EQ(loop_.PumpPending(), 0u);
  EXPECT_TRUE(received_.empty()) << "a stale handle never reaches a newer window";
}

TEST_F(HeadlessLoopTest, OtherWindowsKeepTheirMessagesWhenOneGoes) {
  std::optional<Window> gone(std::in_place, loop_, "a", Recorder());
  const Window kept(loop_, "b", Recorder());
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(PostMessage(gone->Handle(), kProbe, i, 0, std::make_unique<CountedPayload>(0)));
    ASSERT_TRUE(PostMessage(kept.Handle(), kProbe, i, 1));
  }
  // Only the gone window's three payloads are freed. The kept window still receives its own
  // messages in the order they were posted.
  gone.reset();
  EXPECT_EQ(CountedPayload::Live(), 0);
  loop_.PumpPending();
  EXPECT_EQ(received_, (std::vector<Received>{{kProbe, 0, 1}, {kProbe, 1, 1}, {kProbe, 2, 1}}));
}

// Senders post until their posts fail, while the window's own handler destroys the window after
// a while: every payload is freed exactly once, whether it was delivered or dropped.
TEST(PostMessageRace, WindowDestroyedByItsHandlerWhileOthersPost) {
  constexpr int kSenders = 4;
  constexpr int kDeliveriesBeforeClose = 2000;
  MessageLoop loop(std::make_unique<HeadlessWaiter>());
  std::optional<Window> window;
  int delivered = 0;
  // The handler destroys its own window from inside a delivery, while senders are still posting to
  // it.
  window.emplace(loop, "closing", [&](const Message& message) {
    ASSERT_NE(dynamic_cast<const CountedPayload*>(message.payload.get()), nullptr);
    if (++delivered == kDeliveriesBeforeClose) {
      window.reset();
      loop.RequestQuit();
    }
  });
  const WindowHandle handle = window->Handle();
  std::atomic<int> accepted{0};
  {
    std::vector<std::jthread> senders;
    for (int sender = 0; sender < kSenders; ++sender) {
      senders.emplace_back([&] {
        while (PostMessage(handle, kProbe, 0, 0, std::make_unique<CountedPayload>(0))) accepted.fetch_add(1);
      });
    }
    loop.Run();
  }
  EXPECT_FALSE(window.has_value());
  EXPECT_EQ(delivered, kDeliveriesBeforeClose);
  // Posts accepted after the 2000th delivery stay queued and are freed with the window. The Live()
  // check below covers them as well as the delivered ones.
  EXPECT_GE(accepted.load(), kDeliveriesBeforeClose);
  EXPECT_EQ(CountedPayload::Live(), 0);
}

}  // namespace
}  // namespace corvane
