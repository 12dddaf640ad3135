// The mirror probe over several loopback addresses of one update host.
#include "update/mirror_probe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "support/http_test_responses.h"
#include "manifest/md5_text.h"
#include "update/same_port_servers.h"
#include "update/update_run_fixture.h"

namespace corvane {
namespace {

using test::HttpTestRequest;
using test::HttpTestResponse;
using test::SamePortHttpServers;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Eq;
using ::testing::IsEmpty;
using ::testing::Not;

const std::string kCurrent = R"([{"File":"a.dat","Hash":"0123456789abcdef0123456789abcdef","Size":1}])";
const std::string kOlder = R"([{"File":"a.dat","Hash":"456789abcdef0123456789abcdef0123","Size":1}])";

TEST(SelectMirrors, FastestFirstThenOnlyThoseBelowTheLimitAtMostFour) {
  struct Case {
    const char* label;
    std::vector<ProbeResult> results;
    std::vector<std::string> mirrors;
  };
  const std::vector<Case> cases = {
      {"one slow", {{"a", 5000}}, {"a"}},
      {"limit", {{"a", 100}, {"b", 1600}, {"c", 200}, {"d", 300}, {"e", 1400}}, {"a", "c", "d", "e"}},
      {"four at most", {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}}, {"a", "b", "c", "d"}},
      {"slow after fast", {{"a", 1500}, {"b", 10}}, {"b"}},
      {"ties keep their order", {{"a", 7}, {"b", 7}}, {"a", "b"}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SelectMirrors(c.results), c.mirrors) << c.label;
}

TEST(NextMirrorAddress, GoesRoundAndWrapsAPastCursor) {
  const std::vector<std::string> mirrors = {"a", "b"};
  int32_t cursor = 0;
  std::vector<std::string> taken;
  for (int i = 0; i < 5; ++i) taken.push_back(NextMirrorAddress(mirrors, cursor));
  EXPECT_THAT(taken, ElementsAre("a", "b", "a", "b", "a"));
  cursor = 9;
  EXPECT_EQ(NextMirrorAddress(mirrors, cursor), "a");
  int32_t empty_cursor = 3;
  EXPECT_EQ(NextMirrorAddress({}, empty_cursor), "");
}

// Counts reports, so that a test can wait for all of them.
class ReportCount {
public:
  void Add(int32_t done) {
    {
      const std::lock_guard lock(mutex_);
      done_ = done;
    }
    changed_.notify_all();
  }
  bool WaitFor(int32_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return done_ >= count; });
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int32_t done_ = 0;
};

// 127.0.0.2 answers late, 127.0.0.3 at once, both with the current manifest; 127.0.0.4 at once
// with an older one; 127.0.0.5 with 404.
HttpTestResponse Mirror(const std::string& address, const HttpTestRequest&) {
  if (address == "127.0.0.5") return test::TextResponse("gone", 404, "Not Found");
  HttpTestResponse response = test::TextResponse(address == "127.0.0.4" ? kOlder : kCurrent);
  if (address == "127.0.0.2") response.delay_before_head_ms = 600;
  return response;
}

const std::vector<std::string> kMirrorAddresses = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};

TEST(MirrorProbe, TheWaitEndsWithTheFirstMatchingReportAndAStaleServerIsNeverChosen) {
  SamePortHttpServers servers(kMirrorAddresses, Mirror);
  TMirrorProbe probe({});
  probe.StartRound(kMirrorAddresses, servers.Url("127.0.0.9", "/update.json"), Md5Text(kCurrent), true);
  probe.Wait(kProbeWaitMs);
  const std::vector<std::string> mirrors = probe.Select();
  ASSERT_FALSE(mirrors.empty());
  EXPECT_EQ(mirrors.front(), "127.0.0.3");
  EXPECT_THAT(mirrors, Not(::testing::Contains("127.0.0.4")));
  EXPECT_THAT(mirrors, Not(::testing::Contains("127.0.0.5")));
}

TEST(MirrorProbe, WhenEveryProbeHasReportedAllMatchingAreChosenByDelay) {
  SamePortHttpServers servers(kMirrorAddresses, Mirror);
  ReportCount reports;
  std::vector<std::pair<int32_t, int32_t>> progress;
  TMirrorProbe probe([&](int32_t done, int32_t started) {
    progress.emplace_back(done, started);
    reports.Add(done);
  });
  probe.StartRound(kMirrorAddresses, servers.Url("127.0.0.9", "/update.json"), Md5Text(kCurrent), true);
  ASSERT_TRUE(reports.WaitFor(4));
  EXPECT_THAT(probe.Select(), ElementsAre("127.0.0.3", "127.0.0.2"));
  EXPECT_EQ(progress.back(), std::make_pair(4, 4));
  EXPECT_THAT(probe.Select(), IsEmpty()) << "a selection discards the results";
}

TEST(MirrorProbe, NoMatchingProbeEndsTheWaitOnceAllHaveReported) {
  SamePortHttpServers servers(kMirrorAddresses, Mirror);
  TMirrorProbe probe({});
  probe.StartRound({"127.0.0.4", "127.0.0.5", "127.0.0.6"}, servers.Url("127.0.0.9", "/update.json"), Md5Text(kCurrent),
                   true);
  probe.Wait(kProbeWaitMs);
  EXPECT_FALSE(probe.HasResults());
  EXPECT_THAT(probe.Select(), IsEmpty());
}

TEST(MirrorProbe, AStopEndsTheWaitAndDropsLaterReports) {
  SamePortHttpServers servers({"127.0.0.2"}, [](const std::string&, const HttpTestRequest&) {
    HttpTestResponse response = test::TextResponse(kCurrent);
    response.delay_before_head_ms = 60000;
    return response;
  });
  TMirrorProbe probe({});
  probe.StartRound({"127.0.0.2"}, servers.Url("127.0.0.9", "/update.json"), Md5Text(kCurrent), true);
  std::thread stopper([&] { probe.Stop(); });
  probe.Wait(kProbeWaitMs);
  stopper.join();
  EXPECT_FALSE(probe.HasResults());
}

TEST(MirrorChoice, DownloadsGoOnlyToTheServersOfTheCurrentManifest) {
  test::UpdateSite site;
  PublishOptions no_archives;
  no_archives.zip_min_bytes = UINT64_MAX;
  // Four files, so that the check's progress (of 4) is told apart from the candidates' (of 3).
  site.Publish({{"a.dat", "first"}, {"b.dat", "second"}, {"c.dat", "third"}, {"d.dat", "fourth"}}, no_archives);
  const std::string manifest = test::ReadFile(site.Tree() + "update.json");
  const auto serve = test::ServeFolder(site.Tree());
  SamePortHttpServers servers({"127.0.0.2", "127.0.0.3", "127.0.0.4"},
                              [&](const std::string& address, const HttpTestRequest& request) {
                                if (address == "127.0.0.4" && request.target == "/update.json")
                                  return test::TextResponse(kOlder);
                                return serve(request);
                              });
  site.SetUpdateNow("1");
  // Candidates are tried from the last: the manifest comes from 127.0.0.2.
  const test::RunOutcome run =
      test::RunUpdate(servers.Url("127.0.0.9", "/"), site.Options({"127.0.0.4", "127.0.0.3", "127.0.0.2"}));
  EXPECT_EQ(run.result, UpdateResult::kFetched);
  EXPECT_EQ(site.Installed("b.dat"), "second");
  // The run goes on at the first matching report, so the stale server's probe may still be on
  // its way (or cut short) when the run ends; what matters is that nothing else is asked of it.
  EXPECT_THAT(servers.TargetsAt("127.0.0.4"), Each(Eq("/update.json"))) << "probed at most, never used";
  const std::vector<std::string> lines = site.Debug().Lines();
  const std::set<std::string> debug(lines.begin(), lines.end());
  EXPECT_TRUE(debug.count("127.0.0.2") + debug.count("127.0.0.3") >= 1);
  EXPECT_EQ(debug.count("127.0.0.4"), 0u);
  // Of 3 candidates: the manifest's search (accepted at the first), then the probe's reports
  // received; the run goes on at the first matching report, so only one report is certain.
  const auto of_three = std::count_if(run.total.begin(), run.total.end(), [](const auto& p) { return p.second == 3u; });
  EXPECT_GE(of_three, 2) << "a probe report after the manifest's search";
}

// A single server that has just served the run's manifest is its mirror without fetching the
// manifest again; of several, each is probed as before. Either way the probe's report is told.
TEST(MirrorChoice, ASingleServerIsTheMirrorWithoutAnotherManifestFetch) {
  struct Case {
    std::vector<std::string> candidates;
    bool probed;
  };
  const Case cases[] = {{{"127.0.0.2"}, false}, {{"127.0.0.3", "127.0.0.2"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.candidates.size());
    test::UpdateSite site;
    PublishOptions no_archives;
    no_archives.zip_min_bytes = UINT64_MAX;
    // Three files, so that the check's progress (of 3) is told apart from the candidates'.
    site.Publish({{"a.dat", "first"}, {"b.dat", "second"}, {"c.dat", "third"}}, no_archives);
    const auto serve = test::ServeFolder(site.Tree());
    SamePortHttpServers servers({"127.0.0.2", "127.0.0.3"},
                                [&](const std::string&, const HttpTestRequest& request) { return serve(request); });
    site.SetUpdateNow("1");
    const test::RunOutcome run = test::RunUpdate(servers.Url("127.0.0.9", "/"), site.Options(c.candidates));
    EXPECT_EQ(run.result, UpdateResult::kFetched);
    EXPECT_EQ(site.Installed("b.dat"), "second");
    size_t manifest_fetches = 0;
    for (const char* address : {"127.0.0.2", "127.0.0.3"}) {
      const std::vector<std::string> targets = servers.TargetsAt(address);
      manifest_fetches += static_cast<size_t>(std::count(targets.begin(), targets.end(), "/update.json"));
    }
    EXPECT_EQ(manifest_fetches >= 2, c.probed);
    EXPECT_GE(manifest_fetches, 1u);
    // The run goes on at the first matching report: of several, any may be the mirror.
    const std::vector<std::string> lines = site.Debug().Lines();
    EXPECT_THAT(lines, ::testing::Contains(::testing::AnyOfArray(c.candidates))) << "a server is a mirror";
    // The manifest's search of n candidates, then at least one probe report of n.
    const uint32_t n = static_cast<uint32_t>(c.candidates.size());
    const auto of_n = std::count_if(run.total.begin(), run.total.end(), [n](const auto& p) { return p.second == n; });
    EXPECT_GE(of_n, 2) << "a probe report after the manifest's search";
  }
}

}  // namespace
}  // namespace corvane
