// Fetching runs with several entries in flight at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "manifest/md5_text.h"
#include "platform/codepage.h"
#include "support/http_test_responses.h"
#include "support/http_test_server.h"
#include "support/test_content.h"
#include "update/update_check_fixture.h"
#include "update/update_run_fixture.h"

namespace corvane {
namespace {

using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;
using test::RunOutcome;
using test::RunUpdate;
using test::ServeFolder;
using test::TreeFile;
using test::UpdateSite;
using test::WithoutArchives;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A game of count small files f00.dat, f01.dat, ...
std::vector<TreeFile> SmallFiles(int count) {
  std::vector<TreeFile> files;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.dat", i);
    files.push_back({name, test::RandomBytes(100 + static_cast<size_t>(i), static_cast<uint32_t>(i + 1))});
  }
  return files;
}

bool IsFileRequest(const HttpTestRequest& request) { return request.target != "/update.json"; }

TEST(UpdateParallel, SeveralEntriesAreInFlightAtOnceAndTheRecordsListThemAll) {
  UpdateSite site;
  const std::vector<TreeFile> game = SmallFiles(40);
  site.Publish(game, WithoutArchives());
  site.SetUpdateNow("1");
  auto arrived = std::make_shared<std::atomic<int>>(0);
  HttpTestServer server(ServeFolder(site.Tree()));
  // The first four requests wait for each other: they can only be answered when all are there.
  server.SetHandler([&, serve = ServeFolder(site.Tree()), arrived](const HttpTestRequest& request) {
    HttpTestResponse response = serve(request);
    if (IsFileRequest(request) && ++*arrived <= 4) {
      EXPECT_TRUE(server.WaitForRequests(5, 20000)) << "four file requests at once";
    }
    return response;
  });
  const RunOutcome run = RunUpdate(server.Url("/"), site.Options());
  EXPECT_EQ(run.result, UpdateResult::kFetched);
  EXPECT_EQ(site.UpdateNow(), "0");
  EXPECT_EQ(run.statistics.files_fetched, 40);
  for (const TreeFile& file : game) EXPECT_EQ(site.Installed(file.path), file.content) << file.path;
  // Every entry is recorded once with its digest, whatever order the downloads ended in.
  const std::string records = site.Installed("data/update.local");
  for (const TreeFile& file : game) EXPECT_THAT(records, HasSubstr(file.path + "=" + Md5Text(file.content) + "-"));
  EXPECT_EQ(std::count(records.begin(), records.end(), '\n'), 40);
  // The statuses name the entries in the pass's order, the last first.
  const std::vector<std::string> downloading = run.StatusesStartingWith("正在下载: ");
  ASSERT_EQ(downloading.size(), 40u);
  EXPECT_EQ(downloading.front(), "正在下载: f39.dat (1/40)");
  EXPECT_EQ(downloading.back(), "正在下载: f00.dat (40/40)");
  // The total ends full; a second run finds everything valid without fetching.
  ASSERT_FALSE(run.total.empty());
  EXPECT_EQ(run.total.back().first, run.total.back().second);
  site.SetUpdateNow("0");
  const size_t requests = server.RequestCount();
  const RunOutcome check = RunUpdate(server.Url("/"), site.Options());
  EXPECT_EQ(check.result, UpdateResult::kNothingToDo);
  EXPECT_EQ(server.RequestCount(), requests + 1) << "only the manifest";
}

TEST(UpdateParallel, AnEntryThatFailsBesideOthersIsFetchedInTheNextPass) {
  UpdateSite site;
  const std::vector<TreeFile> game = SmallFiles(6);
  site.Publish(game, WithoutArchives());
  site.SetUpdateNow("1");
  std::atomic<int> f03_requests{0};
  HttpTestServer server(ServeFolder(site.Tree()));
  server.SetHandler([&, serve = ServeFolder(site.Tree())](const HttpTestRequest& request) {
    // f03.dat fails while the others are in flight: its answer waits for all six requests.
    if (request.target == "/f03.dat" && f03_requests.fetch_add(1) == 0) {
      EXPECT_TRUE(server.WaitForRequests(7, 20000));
      return test::TextResponse("gone", 404, "Not Found");
    }
    return serve(request);
  });
  const RunOutcome run = RunUpdate(server.Url("/"), site.Options());
  EXPECT_EQ(run.result, UpdateResult::kFetched);
  for (const TreeFile& file : game) EXPECT_EQ(site.Installed(file.path), file.content) << file.path;
  const std::vector<std::string> downloading = run.StatusesStartingWith("正在下载: ");
  ASSERT_EQ(downloading.size(), 7u);
  EXPECT_EQ(downloading.front(), "正在下载: f05.dat (1/6)");
  EXPECT_EQ(downloading[5], "正在下载: f00.dat (6/6)");
  EXPECT_EQ(downloading.back(), "正在下载: f03.dat (1/1)");
  EXPECT_THAT(site.RunLog(), HasSubstr("404"));
}

TEST(UpdateParallel, AStopWithEntriesInFlightLeavesThemForTheNextRun) {
  UpdateSite site;
  const std::string big = test::RandomBytes(3 * 1048576, 5);
  std::vector<TreeFile> game = SmallFiles(8);
  game.push_back({"big.bin", big});
  site.Publish(game, WithoutArchives());
  site.SetUpdateNow("1");
  // The big file from memory: read from the disk for every range it is slow under TSan.
  const auto serve = [&big, folder = ServeFolder(site.Tree())](const HttpTestRequest& request) {
    return request.target == "/big.bin" ? test::ContentResponse(big, request) : folder(request);
  };
  // Every file answer stalls after its head and 50 bytes of body.
  HttpTestServer server(serve);
  server.SetHandler([serve](const HttpTestRequest& request) {
    HttpTestResponse response = serve(request);
    if (IsFileRequest(request)) {
      response.pause_at_body_byte = 50;
      response.pause_ms = 600000;
    }
    return response;
  });
  const RunOutcome stopped = RunUpdate(server.Url("/"), site.Options(), 0, "data\\update.local",
                                       [&](const RunOutcome&) { return server.WaitForRequests(5, 0); });
  ASSERT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.done_messages, 0);
  EXPECT_EQ(site.UpdateNow(), "1");
  for (const TreeFile& file : game) EXPECT_FALSE(site.IsInstalled(file.path)) << file.path;
  if (site.IsInstalled("data/update.local")) {
    EXPECT_THAT(site.Installed("data/update.local"), ::testing::Not(HasSubstr("="))) << "nothing was verified";
  }

  server.SetHandler(serve);
  const RunOutcome resumed = RunUpdate(server.Url("/"), site.Options());
  EXPECT_EQ(resumed.result, UpdateResult::kFetched) << AnsiToUtf8(site.RunLog());
  for (const TreeFile& file : game) EXPECT_EQ(site.Installed(file.path), file.content) << file.path;
  EXPECT_FALSE(site.IsInstalled("big.bin.!dl"));
  EXPECT_FALSE(site.IsInstalled("big.bin.!tmp"));
}

// A stop that comes while files are being put in place: a stopped run counts exactly the files it
// put in place, those whose download completed as the stop came included.
TEST(UpdateParallel, AStoppedRunCountsEveryFileItPutInPlace) {
  UpdateSite site;
  const std::vector<TreeFile> game = SmallFiles(60);
  site.Publish(game, WithoutArchives());
  site.SetUpdateNow("1");
  HttpTestServer server(ServeFolder(site.Tree()));
  const auto installed = [&] {
    int count = 0;
    int64_t bytes = 0;
    for (const TreeFile& file : game) {
      if (!site.IsInstalled(file.path) || site.Installed(file.path) != file.content) continue;
      ++count;
      bytes += static_cast<int64_t>(file.content.size());
    }
    return std::make_pair(count, bytes);
  };
  const RunOutcome stopped = RunUpdate(server.Url("/"), site.Options(), 0, "data\\update.local",
                                       [&](const RunOutcome&) { return installed().first > 0; });
  ASSERT_TRUE(stopped.stopped);
  const auto [count, bytes] = installed();
  EXPECT_GT(count, 0);
  EXPECT_EQ(stopped.statistics.files_fetched, count);
  EXPECT_EQ(stopped.statistics.bytes_fetched, bytes);
}

TEST(UpdateParallel, TwoEntriesOfOneFileAreNotFetchedAtOnce) {
  UpdateSite site;
  site.Publish({{"a.dat", "aaaa"}}, WithoutArchives());
  // The manifest lists a.dat twice.
  test::WriteFile(site.Tree() + "update.json",
                  test::ManifestJson({{"a.dat", Md5Text("aaaa"), 4}, {"a.dat", Md5Text("aaaa"), 4}}));
  site.SetUpdateNow("1");
  std::atomic<int> in_flight{0};
  std::atomic<int> most{0};
  HttpTestServer server(ServeFolder(site.Tree()));
  server.SetHandler([&, serve = ServeFolder(site.Tree())](const HttpTestRequest& request) {
    if (!IsFileRequest(request)) return serve(request);
    const int now = ++in_flight;
    most = std::max(most.load(), now);
    server.WaitForRequests(3, 300);
    --in_flight;
    return serve(request);
  });
  const RunOutcome run = RunUpdate(server.Url("/"), site.Options());
  EXPECT_EQ(run.result, UpdateResult::kFetched);
  EXPECT_EQ(site.Installed("a.dat"), "aaaa");
  EXPECT_EQ(most.load(), 1);
}

}  // namespace
}  // namespace corvane
