/*
 * Drives TServerConfig's probe schedule with a fake clock and a FakeEchoChannel. Each ProbeStep
 * sends at most one probe per list, recommended list first, from a cursor that spends one step
 * wrapping past the end. A server is probed again only once kProbeSpacingMs has passed since its
 * last probe. A tag names its record: a zone's index plus 1, or 0x8000 plus a recommended index
 * plus 1. HandleEchoReply credits a record only when both tag and sender match it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/server_config.h"
#include "config/server_config_fixture.h"
#include "net/probe/case_name.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::FakeEchoChannel;
using test::SentProbe;
using test::ServerJson;
using test::ServerListJson;
using test::TempFolder;
using test::WriteConfigDat;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint16_t kTestProbePort = 5353;
constexpr uint32_t kTimerStepMs = 30;

// A server list loaded from json, probing through a fake channel on a fake clock.
class ProbeSchedule : public ::testing::Test {
protected:
  // The clock is set before the load, and the load's result is ignored; the tests check the lists
  // themselves.
  void Load(const std::string& json, uint32_t clock_start = 10000) {
    clock_.Set(clock_start);
    WriteConfigDat(dir_ / "config.dat", json);
    config_.LoadServerList(dir_ / "config.dat");
  }

  ServerConfigOptions Options() {
    ServerConfigOptions options;
    options.probe_port = kTestProbePort;
    options.clock = &clock_;
    return options;
  }

  // Runs one step and returns only that step's tags, since TakeSent empties the channel's record.
  std::vector<uint32_t> StepTags() {
    config_.ProbeStep();
    std::vector<uint32_t> tags;
    for (const SentProbe& probe : channel_.TakeSent()) tags.push_back(probe.tag);
    return tags;
  }

  TempFolder dir_;
  FakeClock clock_;
  FakeEchoChannel channel_;
  // Declared after the clock and channel it uses, so it is built after them and destroyed before
  // them, while its destructor can still remove its handler from a live channel.
  TServerConfig config_{channel_, Options()};
};

TEST_F(ProbeSchedule, ThreeZonesAreProbedInTurnEveryEightSeconds) {
  Load(ServerListJson({ServerJson(1, "10.0.0.1"), ServerJson(2, "10.0.0.2"), ServerJson(3, "10.0.0.3")}));
  struct Sent {
    uint32_t at;
    SentProbe probe;
    bool operator==(const Sent&) const = default;
  };
  std::vector<Sent> sent;
  // 540 steps of 30 ms reach 16170 ms. That is past the third round at 16080 to 16140 ms and short
  // of a fourth.
  for (uint32_t step = 0; step < 540; ++step) {
    // Set absolutely from the step number, so every send time is an exact multiple of 30 ms from
    // the start.
    clock_.Set(10000 + step * kTimerStepMs);
    config_.ProbeStep();
    for (const SentProbe& probe : channel_.TakeSent()) sent.push_back({step * kTimerStepMs, probe});
  }
  // A zone's turn comes every fourth step (120 ms); the first turn at least 8000 ms after its
  // last probe is 8040 ms later.
  EXPECT_EQ(sent, (std::vector<Sent>{{0, {"10.0.0.1", kTestProbePort, 1}},
                                     {30, {"10.0.0.2", kTestProbePort, 2}},
                                     {60, {"10.0.0.3", kTestProbePort, 3}},
                                     {8040, {"10.0.0.1", kTestProbePort, 1}},
                                     {8070, {"10.0.0.2", kTestProbePort, 2}},
                                     {8100, {"10.0.0.3", kTestProbePort, 3}},
                                     {16080, {"10.0.0.1", kTestProbePort, 1}},
                                     {16110, {"10.0.0.2", kTestProbePort, 2}},
                                     {16140, {"10.0.0.3", kTestProbePort, 3}}}));
}

TEST_F(ProbeSchedule, EachListSendsOneProbePerStepRecommendedFirst) {
  // Recommend 2 puts ids 1 and 2 in the recommended list, leaving id 3 as the only zone. So 0x8001
  // names id 1 and tag 1 names id 3.
  Load(ServerListJson({ServerJson(1, "10.0.0.1", 2), ServerJson(2, "10.0.0.2", 2), ServerJson(3, "10.0.0.3")}));
  EXPECT_THAT(StepTags(), ElementsAre(0x8001, 1));
  EXPECT_THAT(StepTags(), ElementsAre(0x8002));  // the zone cursor wraps
  EXPECT_THAT(StepTags(), IsEmpty());             // the recommended cursor wraps; the zone waits
  EXPECT_THAT(StepTags(), IsEmpty());
}

struct SpacingCase {
  const char* label;
  uint32_t clock_start;
};

class ProbeSpacing : public ProbeSchedule, public ::testing::WithParamInterface<SpacingCase> {};

TEST_P(ProbeSpacing, NoSecondProbeBeforeEightSeconds) {
  Load(ServerListJson({ServerJson(1, "10.0.0.1")}), GetParam().clock_start);
  EXPECT_THAT(StepTags(), ElementsAre(1));
  EXPECT_THAT(StepTags(), IsEmpty());  // the cursor wraps
  // One tick short of the spacing, no probe goes out on either of the next two steps, whatever the
  // cursor's position.
  clock_.Set(GetParam().clock_start + kProbeSpacingMs - 1);
  EXPECT_THAT(StepTags(), IsEmpty());
  EXPECT_THAT(StepTags(), IsEmpty());
  clock_.Set(GetParam().clock_start + kProbeSpacingMs);
  // At exactly the spacing the probe goes out, so the bound is inclusive.
  EXPECT_THAT(StepTags(), ElementsAre(1));
  EXPECT_EQ(config_.Zones()[0]->ProbeSentTick, GetParam().clock_start + kProbeSpacingMs);
}

// 0xFFFFF000 is 4096 ticks before the 32-bit counter wraps, so the spacing gap spans the wrap.
// This case passes only if the spacing is measured across it.
INSTANTIATE_TEST_SUITE_P(Cases, ProbeSpacing,
                         ::testing::Values(SpacingCase{"at program start", 10000},
                                           SpacingCase{"across the counter wrap", 0xFFFFF000}),
                         LabelName<SpacingCase>);

TEST_F(ProbeSchedule, MissedReplyShowsUnknownAtTheNextProbe) {
  Load(ServerListJson({ServerJson(1, "10.0.0.1")}));
  const TServerInfo& zone = *config_.Zones()[0];
  ASSERT_THAT(StepTags(), ElementsAre(1));
  EXPECT_TRUE(zone.ProbePending.load());
  config_.HandleEchoReply("10.0.0.1", 35, 1);
  EXPECT_EQ(zone.Latency.load(), 35);
  EXPECT_FALSE(zone.ProbePending.load());

  StepTags();  // the cursor wraps
  clock_.Advance(kProbeSpacingMs);
  ASSERT_THAT(StepTags(), ElementsAre(1));
  EXPECT_EQ(zone.Latency.load(), 35);  // its reply may still come
  EXPECT_TRUE(zone.ProbePending.load());

  // This probe finds the record still pending from the unanswered one, so its latency becomes -1
  // as it is sent again.
  StepTags();
  clock_.Advance(kProbeSpacingMs);
  ASSERT_THAT(StepTags(), ElementsAre(1));
  EXPECT_EQ(zone.Latency.load(), -1);
  EXPECT_TRUE(zone.ProbePending.load());

  // A reply is still taken while its record is pending, even one belonging to an earlier probe,
  // because tag and address match.
  config_.HandleEchoReply("10.0.0.1", 20, 1);
  EXPECT_EQ(zone.Latency.load(), 20);
}

// On loopback the reply can be handled before SendProbe has even returned.
TEST_F(ProbeSchedule, ReplyBeforeTheSendHasReturnedCounts) {
  Load(ServerListJson({ServerJson(1, "10.0.0.1"), ServerJson(2, "10.0.0.2", 2)}));
  channel_.AnswerInstantly();
  ASSERT_THAT(StepTags(), ElementsAre(0x8001, 1));
  for (const ServerList* list : {&config_.Zones(), &config_.Recommended()}) {
    // Latency 0 and no pending mark show that marking the record for the send did not overwrite
    // the reply already handled inside SendProbe.
    EXPECT_EQ((*list)[0]->Latency.load(), 0);
    EXPECT_FALSE((*list)[0]->ProbePending.load());
  }
  StepTags();
  clock_.Advance(kProbeSpacingMs);
  ASSERT_THAT(StepTags(), ElementsAre(0x8001, 1));
  // The second round also gives 0, not -1, so the instant reply had cleared the pending mark
  // before this probe.
  EXPECT_EQ(config_.Zones()[0]->Latency.load(), 0);
}

TEST_F(ProbeSchedule, ServersBeyondTheTagRangeStayUnmeasured) {
  constexpr int32_t kZones = 0x8000;
  std::vector<std::string> servers;
  for (int32_t id = 1; id <= kZones; ++id) servers.push_back(R"({"ip":"10.0.0.1","id":)" + std::to_string(id) + "}");
  Load(ServerListJson(servers));
  ASSERT_EQ(config_.Zones().size(), static_cast<size_t>(kZones));
  uint32_t last_tag = 0;
  size_t probes = 0;
  // One step per zone lets the zone cursor reach each of the 0x8000 zones once.
  for (int32_t step = 0; step < kZones; ++step) {
    for (uint32_t tag : StepTags()) {
      last_tag = tag;
      ++probes;
    }
  }
  // Tag 0x8000 would name no zone; its reply would be taken for the recommended list.
  EXPECT_EQ(probes, static_cast<size_t>(kZones - 1));
  EXPECT_EQ(last_tag, 0x7FFFu);
  // The last zone, index 0x7FFF, would need tag 0x8000, so it is skipped: it is never pending and
  // its latency stays -1.
  EXPECT_FALSE(config_.Zones().back()->ProbePending.load());
  EXPECT_EQ(config_.Zones().back()->Latency.load(), -1);
}

struct ReplyCase {
  const char* label;
  std::string sender;
  uint32_t tag;
  int measured;  // index into recommended 0, 1 then zones 2, 3; -1 for none
};

class EchoReply : public ProbeSchedule, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(EchoReply, ReachesOnlyTheRecordOfItsTagAndAddress) {
  Load(ServerListJson({ServerJson(1, "10.0.0.1", 2), ServerJson(2, "10.0.0.2", 2), ServerJson(3, "10.0.0.3"),
                       ServerJson(4, "10.0.0.4")}));
  // Two steps are needed because each step probes one record per list and each list holds two;
  // afterwards all four records are pending.
  StepTags();
  StepTags();
  std::vector<const TServerInfo*> records;
  for (const auto& server : config_.Recommended()) records.push_back(server.get());
  for (const auto& server : config_.Zones()) records.push_back(server.get());
  for (const TServerInfo* record : records) ASSERT_TRUE(record->ProbePending.load());

  config_.HandleEchoReply(GetParam().sender, 35, GetParam().tag);
  // Records are in the order recommended then zones, which matches the measured index of each
  // case.
  for (int i = 0; i < static_cast<int>(records.size()); ++i) {
    const bool measured = i == GetParam().measured;
    EXPECT_EQ(records[i]->Latency.load(), measured ? 35 : -1) << "record " << i;
    EXPECT_EQ(records[i]->ProbePending.load(), !measured) << "record " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EchoReply,
                         ::testing::Values(ReplyCase{"first recommended", "10.0.0.1", 0x8001, 0},
                                           ReplyCase{"second recommended", "10.0.0.2", 0x8002, 1},
                                           ReplyCase{"first zone", "10.0.0.3", 1, 2},
                                           ReplyCase{"second zone", "10.0.0.4", 2, 3},
                                           ReplyCase{"other address", "10.0.0.1", 1, -1},
                                           ReplyCase{"address not exactly equal", "10.0.0.30", 1, -1},
                                           ReplyCase{"zone tag past the end", "10.0.0.3", 3, -1},
                                           ReplyCase{"recommended tag past the end", "10.0.0.2", 0x8003, -1},
                                           ReplyCase{"zone tag zero", "10.0.0.3", 0, -1},
                                           ReplyCase{"recommended tag zero", "10.0.0.1", 0x8000, -1},
                                           ReplyCase{"tag beyond 16 bits", "10.0.0.3", 0x10001, -1}),
                         LabelName<ReplyCase>);

// "{}" loads no servers, so replies to tags 1 and 0x8001 find no record and must leave the lists
// empty.
TEST_F(ProbeSchedule, NothingToProbeInEmptyLists) {
  Load("{}");
  EXPECT_THAT(StepTags(), IsEmpty());
  config_.HandleEchoReply("127.0.0.1", 1, 1);
  config_.HandleEchoReply("127.0.0.1", 1, 0x8001);
  EXPECT_THAT(config_.Zones(), IsEmpty());
}

// The constructor installs a reply handler on the channel and the destructor removes it, so the
// channel must outlive the config.
TEST(ServerConfigLifetime, InstallsItsReplyHandlerUntilDestroyed) {
  FakeEchoChannel probe;
  {
    TServerConfig config(probe);
    EXPECT_TRUE(probe.HasHandler());
  }
  EXPECT_FALSE(probe.HasHandler());
}

}  // namespace
}  // namespace corvane
