#include "net/probe/udp_echo_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/socket_layer.h"
#include "platform/udp_socket.h"
#include "support/echo_test_server.h"

namespace corvane {
namespace {

using test::EchoMode;
using test::EchoTestServer;
using ::testing::ElementsAre;
using namespace std::chrono_literals;

// How long a test waits for something that is bound to happen; never reached when all is well.
constexpr auto kPatience = 10s;

struct EchoReply {
  std::string sender;
  uint32_t round_trip_ms;
  uint32_t tag;
};

class ReplyLog {
public:
  EchoReplyHandler Handler() {
    return [this](const std::string& sender, uint32_t round_trip_ms, uint32_t tag) {
      std::lock_guard lock(lock_);
      replies_.push_back({sender, round_trip_ms, tag});
      changed_.notify_all();
    };
  }

  // The replies once there are at least count of them; fewer when they do not come in time.
  std::vector<EchoReply> WaitFor(size_t count) {
    std::unique_lock lock(lock_);
    changed_.wait_for(lock, kPatience, [&] { return replies_.size() >= count; });
    return replies_;
  }

  size_t Count() {
    std::lock_guard lock(lock_);
    return replies_.size();
  }

private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<EchoReply> replies_;
};

bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

EchoProbeOptions Options(const TickClock& clock, uint16_t local_port = 0, uint32_t setup_retry_ms = 20000) {
  EchoProbeOptions options;
  options.local_port = local_port;
  options.clock = &clock;
  options.setup_retry_ms = setup_retry_ms;
  return options;
}

// A probe made with port 0 has its socket once it knows the bound port.
void WaitForSocket(const TUDPEchoServer& probe) {
  ASSERT_TRUE(WaitUntil([&] { return probe.LocalPort() != 0; }));
}

// Sends probes until the log holds replies replies: for a probe whose socket is being made anew.
bool ProbeUntilAnswered(TUDPEchoServer& probe, ReplyLog& log, uint16_t port, uint32_t tag, size_t replies = 1) {
  return WaitUntil([&] {
    probe.SendProbe("127.0.0.1", port, tag);
    return log.Count() >= replies;
  });
}

struct ClockCase {
  uint32_t sent_at;
  uint32_t later_by;
  std::vector<uint8_t> probe_bytes;
};

class EchoRoundTrip : public ::testing::TestWithParam<ClockCase> {};

TEST_P(EchoRoundTrip, CarriesSendTimeAndTag) {
  EchoTestServer echo;
  echo.SetMode(EchoMode::kHold);
  FakeClock clock(GetParam().sent_at);
  ReplyLog log;
  TUDPEchoServer probe(Options(clock));
  probe.SetReplyHandler(log.Handler());
  WaitForSocket(probe);

  probe.SendProbe("127.0.0.1", echo.Port(), 0x8003);
  ASSERT_TRUE(echo.WaitForDatagrams(1));
  EXPECT_EQ(echo.Datagrams()[0], GetParam().probe_bytes);
  clock.Advance(GetParam().later_by);
  echo.ReleaseHeld();

  const std::vector<EchoReply> replies = log.WaitFor(1);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].sender, "127.0.0.1");
  EXPECT_EQ(replies[0].round_trip_ms, GetParam().later_by);
  EXPECT_EQ(replies[0].tag, 0x8003u);
}

INSTANTIATE_TEST_SUITE_P(Clocks, EchoRoundTrip,
                         ::testing::Values(ClockCase{10000, 35, {0x10, 0x27, 0, 0, 0x03, 0x80, 0, 0}},
                                           ClockCase{0xFFFFFFF0, 0x20, {0xF0, 0xFF, 0xFF, 0xFF, 0x03, 0x80, 0, 0}}));

TEST(EchoProbe, LoopbackRoundTripOnTheProcessClockIsPlausible) {
  EchoTestServer echo;
  ReplyLog log;
  TUDPEchoServer probe;
  probe.SetReplyHandler(log.Handler());
  WaitForSocket(probe);
  probe.SendProbe("127.0.0.1", echo.Port(), 5);
  const std::vector<EchoReply> replies = log.WaitFor(1);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].tag, 5u);
  // A reply read with the wrong byte order or sign would be off by millions.
  EXPECT_LT(replies[0].round_trip_ms, static_cast<uint32_t>(std::chrono::milliseconds(kPatience).count()));
}

class EchoUnusableReply : public ::testing::TestWithParam<EchoMode> {};

TEST_P(EchoUnusableReply, IsIgnored) {
  EchoTestServer echo;
  echo.SetMode(GetParam());
  FakeClock clock;
  ReplyLog log;
  TUDPEchoServer probe(Options(clock));
  probe.SetReplyHandler(log.Handler());
  WaitForSocket(probe);

  probe.SendProbe("127.0.0.1", echo.Port(), 1);
  ASSERT_TRUE(echo.WaitForDatagrams(1));
  echo.SetMode(EchoMode::kEcho);
  probe.SendProbe("127.0.0.1", echo.Port(), 2);
  // Replies from one sender arrive in order, so the first probe's reply has been handled by now.
  const std::vector<EchoReply> replies = log.WaitFor(1);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].tag, 2u);
}

INSTANTIATE_TEST_SUITE_P(Modes, EchoUnusableReply,
                         ::testing::Values(EchoMode::kShortReply, EchoMode::kLongReply, EchoMode::kSilent));

// Keeps the probe thread inside the reply handler for one tag until opened, so that the thread
// cannot replace its socket meanwhile. Declared after the probe, it opens before the probe ends.
class HandlerGate {
public:
  ~HandlerGate() { Open(); }

  EchoReplyHandler Holding(uint32_t held_tag, EchoReplyHandler inner) {
    return [state = state_, held_tag, inner](const std::string& sender, uint32_t round_trip_ms, uint32_t tag) {
      inner(sender, round_trip_ms, tag);
      if (tag != held_tag) return;
      std::unique_lock lock(state->lock);
      state->changed.wait(lock, [&] { return state->open; });
    };
  }

  void Open() {
    std::lock_guard lock(state_->lock);
    state_->open = true;
    state_->changed.notify_all();
  }

private:
  struct State {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

std::vector<uint32_t> ProbeTags(const std::vector<std::vector<uint8_t>>& datagrams) {
  std::vector<uint32_t> tags;
  for (const std::vector<uint8_t>& datagram : datagrams) {
    tags.push_back(datagram.size() == 8 ? datagram[4] | datagram[5] << 8 | datagram[6] << 16 | datagram[7] << 24 : 0);
  }
  return tags;
}

TEST(EchoProbe, AddressThatIsNotDottedIsNotSentAndKeepsTheSocket) {
  EchoTestServer echo;
  FakeClock clock;
  ReplyLog log;
  TUDPEchoServer probe(Options(clock));
  HandlerGate gate;
  probe.SetReplyHandler(gate.Holding(1, log.Handler()));
  WaitForSocket(probe);
  probe.SendProbe("127.0.0.1", echo.Port(), 1);
  ASSERT_EQ(log.WaitFor(1).size(), 1u);  // the probe thread now waits in the handler

  probe.SendProbe("localhost", echo.Port(), 5);
  probe.SendProbe("127.0.0.1", echo.Port(), 2);
  EXPECT_TRUE(echo.WaitForDatagrams(2));
  gate.Open();
  EXPECT_THAT(ProbeTags(echo.Datagrams()), ElementsAre(1u, 2u));
}

TEST(EchoProbe, FailedSendDropsProbesUntilTheSocketIsReplaced) {
  EchoTestServer echo;
  FakeClock clock;
  ReplyLog log;
  TUDPEchoServer probe(Options(clock));
  HandlerGate gate;
  probe.SetReplyHandler(gate.Holding(1, log.Handler()));
  WaitForSocket(probe);
  const uint16_t port_before = probe.LocalPort();
  probe.SendProbe("127.0.0.1", echo.Port(), 1);
  ASSERT_EQ(log.WaitFor(1).size(), 1u);  // the probe thread now waits in the handler

  probe.SendProbe("127.0.0.1", 0, 9);  // port 0 cannot be sent to
  probe.SendProbe("127.0.0.1", echo.Port(), 2);
  gate.Open();
  EXPECT_TRUE(ProbeUntilAnswered(probe, log, echo.Port(), 3, 2));
  const std::vector<uint32_t> tags = ProbeTags(echo.Datagrams());
  EXPECT_EQ(tags.front(), 1u);
  EXPECT_THAT(tags, ::testing::Not(::testing::Contains(2u)));
  // The new socket is bound to the port the first one had.
  EXPECT_EQ(probe.LocalPort(), port_before);
}

TEST(EchoProbe, HandlerThatThrowsCostsOnlyItsReply) {
  EchoTestServer echo;
  FakeClock clock;
  ReplyLog log;
  TUDPEchoServer probe(Options(clock));
  EchoReplyHandler logged = log.Handler();
  probe.SetReplyHandler([logged](const std::string& sender, uint32_t round_trip_ms, uint32_t tag) {
    if (tag == 1) throw std::runtime_error("handler failure");
    logged(sender, round_trip_ms, tag);
  });
  WaitForSocket(probe);
  probe.SendProbe("127.0.0.1", echo.Port(), 1);
  probe.SendProbe("127.0.0.1", echo.Port(), 2);
  const std::vector<EchoReply> replies = log.WaitFor(1);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].tag, 2u);
}

// What the probe's set-up meets when it binds port on every address.
int BindOnAnyAddress(uint16_t port) {
  UdpSocket socket;
  const int opened = socket.Open();
  return opened != 0 ? opened : socket.Bind(Ipv4Endpoint{0, port});
}

TEST(EchoProbe, SetUpIsRetriedUntilThePortIsFree) {
  EchoTestServer echo;
  auto holder = std::make_unique<test::LoopbackUdpSocket>();
  const uint16_t port = holder->Port();
  ASSERT_EQ(BindOnAnyAddress(port), wsa::kAddressInUse);
  FakeClock clock;
  ReplyLog log;
  TUDPEchoServer probe(Options(clock, port, 10));
  probe.SetReplyHandler(log.Handler());
  holder.reset();
  EXPECT_TRUE(ProbeUntilAnswered(probe, log, echo.Port(), 9));
  EXPECT_EQ(probe.LocalPort(), port);
}

// Destroys the probe on another thread; true when that ends within the patience.
bool DestroysPromptly(std::unique_ptr<TUDPEchoServer> probe) {
  auto destroyed = std::async(std::launch::async, [p = std::move(probe)]() mutable { p.reset(); });
  return destroyed.wait_for(kPatience) == std::future_status::ready;
}

TEST(EchoProbe, DestructionWhileWaitingInAReceiveIsPrompt) {
  auto probe = std::make_unique<TUDPEchoServer>();
  WaitForSocket(*probe);
  EXPECT_TRUE(DestroysPromptly(std::move(probe)));
}

TEST(EchoProbe, DestructionDuringTheSetUpPauseIsPrompt) {
  test::LoopbackUdpSocket holder;
  ASSERT_EQ(BindOnAnyAddress(holder.Port()), wsa::kAddressInUse);
  FakeClock clock;
  // The pause after the failed set-up is far longer than the patience.
  auto probe = std::make_unique<TUDPEchoServer>(Options(clock, holder.Port(), 60000));
  std::this_thread::sleep_for(20ms);  // gives the thread time to fail and start its pause
  EXPECT_TRUE(DestroysPromptly(std::move(probe)));
}

TEST(EchoProbe, SendersAndReceiverShareTheSocketSafely) {
  EchoTestServer echo;
  FakeClock clock;
  ReplyLog log;
  TUDPEchoServer probe(Options(clock));
  probe.SetReplyHandler(log.Handler());
  WaitForSocket(probe);
  auto send = [&](uint32_t first_tag) {
    for (uint32_t tag = first_tag; tag < first_tag + 200; ++tag) {
      probe.SendProbe("127.0.0.1", tag % 50 == 0 ? 0 : echo.Port(), tag);
      clock.Advance(1);
    }
  };
  std::thread other(send, 1000);
  send(0);
  other.join();
  EXPECT_TRUE(ProbeUntilAnswered(probe, log, echo.Port(), 7));
  for (const EchoReply& reply : log.WaitFor(1)) {
    EXPECT_TRUE(reply.tag < 200 || (reply.tag >= 1000 && reply.tag < 1200) || reply.tag == 7) << reply.tag;
  }
}

}  // namespace
}  // namespace corvane
