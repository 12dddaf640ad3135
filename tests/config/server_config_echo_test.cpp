#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "config/echo_probe_channel.h"
#include "config/server_config.h"
#include "config/server_config_fixture.h"
#include "net/probe/udp_echo_server.h"
#include "support/echo_test_server.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::EchoMode;
using test::EchoTestServer;
using test::ServerJson;
using test::ServerListJson;
using test::TempFolder;
using test::WriteConfigDat;
using namespace std::chrono_literals;

// How long a test waits for something that is bound to happen; never reached when all is well.
constexpr auto kPatience = 10s;

bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

EchoProbeOptions ProbeOptions(const TickClock& clock) {
  EchoProbeOptions options;
  options.clock = &clock;
  return options;
}

ServerConfigOptions ListOptions(uint16_t echo_port, const TickClock& clock) {
  ServerConfigOptions options;
  options.probe_port = echo_port;
  options.clock = &clock;
  return options;
}

std::vector<const TServerInfo*> AllRecords(const TServerConfig& config) {
  std::vector<const TServerInfo*> records;
  for (const auto& server : config.Recommended()) records.push_back(server.get());
  for (const auto& server : config.Zones()) records.push_back(server.get());
  return records;
}

bool AllMeasured(const TServerConfig& config, int32_t latency) {
  for (const TServerInfo* record : AllRecords(config)) {
    if (record->Latency.load() != latency || record->ProbePending.load()) return false;
  }
  return true;
}

const std::string kThreeZonesTwoRecommended =
    ServerListJson({ServerJson(1, "127.0.0.1", 2), ServerJson(2, "127.0.0.1", 2), ServerJson(3), ServerJson(4),
                    ServerJson(5)});
const std::string kOneZone = ServerListJson({ServerJson(6)});

// The real channel, counting what passes through it.
class CountingChannel final : public EchoProbeChannel {
public:
  explicit CountingChannel(TUDPEchoServer& probe) : inner_(probe) {}
  void SetReplyHandler(EchoReplyHandler handler) override {
    if (!handler) return inner_.SetReplyHandler({});
    inner_.SetReplyHandler([this, handler = std::move(handler)](const std::string& sender, uint32_t round_trip_ms,
                                                                uint32_t tag) {
      handler(sender, round_trip_ms, tag);
      ++handled_;
    });
  }
  void SendProbe(const std::string& address, uint16_t port, uint32_t tag) override {
    inner_.SendProbe(address, port, tag);
    ++sent_;
  }
  size_t Sent() const { return sent_; }
  size_t Handled() const { return handled_.load(); }

private:
  UdpEchoChannel inner_;
  size_t sent_ = 0;
  std::atomic<size_t> handled_{0};
};

// Every server of the list behind one loopback echo server, probed through the real UDP probe.
class LoopbackEcho : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(WaitUntil([&] { return probe_.LocalPort() != 0; })); }

  // Probes every server of the list once.
  void ProbeAll() {
    for (int step = 0; step < 4; ++step) config_.ProbeStep();
  }

  TempFolder dir_;
  EchoTestServer echo_;
  FakeClock clock_;
  TUDPEchoServer probe_{ProbeOptions(clock_)};
  CountingChannel channel_{probe_};
  TServerConfig config_{channel_, ListOptions(echo_.Port(), clock_)};
};

TEST_F(LoopbackEcho, RoundTripsReachTheirRecords) {
  echo_.SetMode(EchoMode::kHold);
  WriteConfigDat(dir_ / "config.dat", kThreeZonesTwoRecommended);
  ASSERT_TRUE(config_.LoadServerList(dir_ / "config.dat"));
  ProbeAll();
  ASSERT_EQ(channel_.Sent(), 5u);
  ASSERT_TRUE(echo_.WaitForDatagrams(5));
  clock_.Advance(35);
  echo_.ReleaseHeld();
  EXPECT_TRUE(WaitUntil([&] { return AllMeasured(config_, 35); }));
}

// Replies come in on the probe's thread while the window's thread reloads and probes.
TEST_F(LoopbackEcho, RepliesDuringReloadsFindOnlyLiveRecords) {
  WriteConfigDat(dir_ / "five.dat", kThreeZonesTwoRecommended);
  WriteConfigDat(dir_ / "one.dat", kOneZone);
  for (int reload = 0; reload < 200; ++reload) {
    config_.LoadServerList(dir_ / (reload % 2 ? "one.dat" : "five.dat"));
    ProbeAll();
    clock_.Advance(kProbeSpacingMs);
    // Paced, so that no socket buffer overflows even when the probe's thread is starved (a lost
    // last reply would fail the test); the replies of the last two rounds still meet the reloads.
    ASSERT_TRUE(echo_.WaitForDatagrams(channel_.Sent()));
    ASSERT_TRUE(WaitUntil([&] { return channel_.Handled() + 10 >= channel_.Sent(); }));
  }
  ASSERT_TRUE(config_.LoadServerList(dir_ / "five.dat"));
  ProbeAll();
  // Replies come back in order, so the last ones are those of this list's probes.
  EXPECT_TRUE(WaitUntil([&] { return AllMeasured(config_, 0); }));
}

TEST(ServerListReplies, AnotherThreadRepliesWhileTheListsAreReplaced) {
  TempFolder dir;
  WriteConfigDat(dir / "five.dat", kThreeZonesTwoRecommended);
  WriteConfigDat(dir / "one.dat", kOneZone);
  test::FakeEchoChannel channel;
  TServerConfig config(channel);
  std::atomic<bool> stop{false};
  std::atomic<size_t> replies{0};
  std::thread replier([&] {
    constexpr uint32_t kTags[] = {1, 2, 3, 0x8001, 0x8002};
    while (!stop.load()) {
      for (uint32_t tag : kTags) config.HandleEchoReply("127.0.0.1", 7, tag);
      replies.fetch_add(1);
    }
  });
  for (int reload = 0; reload < 300 || replies.load() < 100; ++reload) {
    config.LoadServerList(dir / (reload % 2 ? "one.dat" : "five.dat"));
  }
  ASSERT_TRUE(config.LoadServerList(dir / "five.dat"));
  // A whole round of replies that began after the load.
  const size_t seen = replies.load();
  ASSERT_TRUE(WaitUntil([&] { return replies.load() > seen + 1; }));
  stop = true;
  replier.join();
  EXPECT_TRUE(AllMeasured(config, 7));
}

}  // namespace
}  // namespace corvane
