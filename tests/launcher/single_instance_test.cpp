#include "launcher/single_instance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.h"
#include "platform/local_socket.h"
#include "platform/process.h"
#include "support/temp_folder.h"
#include "ui/headless/headless_waiter.h"
#include "ui/message_loop.h"
#include "ui/messages.h"
#include "ui/window.h"

namespace corvane {
namespace {

constexpr int kReached = 10;

// A name of this test alone, so that neither a running launcher nor another test answers.
std::string TestName() {
  return "corvane-test-" + std::to_string(OwnProcessId()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// The window of a launcher that counts the requests to show itself.
class ShownCounter {
public:
  WindowHandle Handle() const { return window_.Handle(); }
  // Delivers messages until count requests have come (or a generous limit has passed).
  int WaitFor(int count) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (shown_ < count && std::chrono::steady_clock::now() < give_up) {
      loop_.WaitMessage(50);
      loop_.PumpPending();
    }
    return shown_;
  }
  // Delivers what is queued now.
  int Now() {
    loop_.PumpPending();
    return shown_;
  }

private:
  int shown_ = 0;
  MessageLoop loop_{std::make_unique<HeadlessWaiter>()};
  Window window_{loop_, "counter", [this](const Message& message) { shown_ += message.message == WM_SHOWLAUNCHER; }};
};

// A start of the launcher in a process of its own (see single_instance_probe.cpp).
ChildProcess StartProbe(const std::string& name, int requests, const std::string& marker) {
  return StartProgram(CORVANE_SINGLE_INSTANCE_PROBE, name + " " + std::to_string(requests) + " " + marker);
}

int ExitCodeOf(ChildProcess& probe) {
  if (!probe.WaitForEnd(60000)) return -1;
  return probe.ExitCode().value_or(-1);
}

TEST(SingleInstance, ALaterStartInThisProcessIsSentAwayAndTheHolderShowsItself) {
  const std::string name = TestName();
  std::unique_ptr<SingleInstance> holder = SingleInstance::Claim(name);
  ASSERT_NE(holder, nullptr);
  // Before the holder has a window: the requests wait for it.
  EXPECT_EQ(SingleInstance::Claim(name), nullptr);
  EXPECT_EQ(SingleInstance::Claim(name), nullptr);
  ShownCounter window;
  EXPECT_EQ(window.Now(), 0);
  holder->ForwardShowRequestsTo(window.Handle());
  EXPECT_EQ(window.WaitFor(2), 2);
  // With a window: posted at once, one message per start.
  EXPECT_EQ(SingleInstance::Claim(name), nullptr);
  EXPECT_EQ(SingleInstance::Claim(name), nullptr);
  EXPECT_EQ(window.WaitFor(4), 4);
  EXPECT_EQ(window.Now(), 4);
}

TEST(SingleInstance, ASecondProcessIsSentAwayAndItsRequestWaitsForTheWindow) {
  test::TempFolder folder;
  const std::string name = TestName();
  std::unique_ptr<SingleInstance> holder = SingleInstance::Claim(name);
  ASSERT_NE(holder, nullptr);
  ChildProcess early = StartProbe(name, 0, folder / "early");
  EXPECT_EQ(ExitCodeOf(early), kReached);
  ShownCounter window;
  holder->ForwardShowRequestsTo(window.Handle());
  EXPECT_EQ(window.WaitFor(1), 1);
  ChildProcess late = StartProbe(name, 0, folder / "late");
  EXPECT_EQ(ExitCodeOf(late), kReached);
  EXPECT_EQ(window.WaitFor(2), 2);
  EXPECT_FALSE(FileExists(folder / "early"));
  EXPECT_FALSE(FileExists(folder / "late"));
}

TEST(SingleInstance, ManyStartsAtOnceGiveExactlyOneHolder) {
  test::TempFolder folder;
  const std::string name = TestName();
  constexpr int kStarts = 8;
  // The holder ends once every other start has reached it; two holders would wait for ever.
  std::vector<ChildProcess> starts;
  for (int i = 0; i < kStarts; ++i) starts.push_back(StartProbe(name, kStarts - 1, folder / std::to_string(i)));
  int holders = 0;
  int reached = 0;
  std::string codes;
  for (ChildProcess& start : starts) {
    const int code = ExitCodeOf(start);
    codes += std::to_string(code) + " ";
    holders += code == 0;
    reached += code == kReached;
  }
  EXPECT_EQ(holders, 1) << codes;
  EXPECT_EQ(reached, kStarts - 1) << codes;
}

TEST(SingleInstance, TheNameIsFreeOnceItsHolderIsGoneHoweverItEnded) {
  test::TempFolder folder;
  const std::string name = TestName();
  ChildProcess killed = StartProbe(name, 1, folder / "holder");
  for (int i = 0; i < 2000 && !FileExists(folder / "holder"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(FileExists(folder / "holder"));
  ASSERT_TRUE(killed.Kill());
  ASSERT_TRUE(killed.WaitForEnd(10000));
  std::unique_ptr<SingleInstance> next = SingleInstance::Claim(name);
  ASSERT_NE(next, nullptr) << "a killed holder leaves nothing behind";
  next.reset();
  EXPECT_NE(SingleInstance::Claim(name), nullptr) << "nor does one that ended in order";
}

TEST(SingleInstance, PeersThatSendAnythingElseAreDroppedUnanswered) {
  const std::string name = TestName();
  std::unique_ptr<SingleInstance> holder = SingleInstance::Claim(name);
  ASSERT_NE(holder, nullptr);
  ShownCounter window;
  holder->ForwardShowRequestsTo(window.Handle());
  const std::string garbage[] = {
      "hello\n",
      "show",          // no end of line: dropped when its time is up
      "show\nshow\n",  // the request and more
      std::string(100000, 's'),
      "",              // says nothing
  };
  for (const std::string& bytes : garbage) {
    std::unique_ptr<LocalConnection> peer;
    ASSERT_EQ(LocalConnection::ConnectTo(name, peer), LocalConnection::Connect::kConnected);
    peer->Send(bytes, 1000);
    if (bytes == "show\nshow\n") {
      // Its first line is a request like any other; the rest is never read.
      EXPECT_EQ(peer->ReceiveLine('\n', 64, 5000), "shown\n");
      continue;
    }
    EXPECT_EQ(peer->ReceiveLine('\n', 64, 5000), std::nullopt) << bytes.substr(0, 10);
  }
  // One that stays silent holds the holder up only for a while.
  std::unique_ptr<LocalConnection> silent;
  ASSERT_EQ(LocalConnection::ConnectTo(name, silent), LocalConnection::Connect::kConnected);
  EXPECT_EQ(SingleInstance::Claim(name), nullptr);
  EXPECT_EQ(window.WaitFor(2), 2);
  EXPECT_EQ(window.Now(), 2);
}

TEST(SingleInstance, DestroyingTheHolderWhileAPeerIsConnectedLetsTheNameGo) {
  const std::string name = TestName();
  std::unique_ptr<SingleInstance> holder = SingleInstance::Claim(name);
  ASSERT_NE(holder, nullptr);
  std::unique_ptr<LocalConnection> silent;
  ASSERT_EQ(LocalConnection::ConnectTo(name, silent), LocalConnection::Connect::kConnected);
  holder.reset();
  EXPECT_EQ(silent->ReceiveLine('\n', 64, 5000), std::nullopt);
  std::unique_ptr<LocalConnection> none;
  EXPECT_EQ(LocalConnection::ConnectTo(name, none), LocalConnection::Connect::kNobody);
  EXPECT_NE(SingleInstance::Claim(name), nullptr);
}

}  // namespace
}  // namespace corvane
