// A connection with no range left to start takes over the upper part of a range in flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/http/download_fixture.h"
#include "net/http/http_download.h"
#include "platform/fs.h"
#include "support/http_test_responses.h"
#include "support/http_test_server.h"
#include "support/stalling_range_server.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::DownloadWatch;
using test::HttpByteRange;
using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;
using test::IsProbe;
using test::Joined;
using test::RandomBytes;
using test::ReadFile;
using test::RequestedRanges;
using test::ResumeChunks;
using test::ServeContent;
using test::ServedDownload;
using test::TempFolder;
using test::TotalSize;

constexpr int64_t kSize = 8 * 1048576;

// Holds the answer to the first range asked for after the probe until another request asks for a
// part of it: the other connection, done with everything else, has taken its upper part over.
// Either side may then be stalled until the server goes, and the taken-over request may be
// answered wrongly once.
class HeldRange {
public:
  struct Options {
    bool stall_owner = false;
    bool stall_taker = false;
    std::function<void(HttpTestResponse&)> fault_once;  // applied to the first taken-over request
  };

  HeldRange(std::string content, Options options) : content_(std::move(content)), options_(std::move(options)) {}

  HttpTestServer::Handler Handler() {
    return [this](const HttpTestRequest& request) { return Answer(request); };
  }

  // The held range and the range of the first request inside it, once that has come.
  bool WaitForTakeOver(TDownloadRange& held, TDownloadRange& taken) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(30), [this] { return taken_.has_value(); })) return false;
    held = *held_;
    taken = *taken_;
    return true;
  }

private:
  HttpTestResponse Answer(const HttpTestRequest& request) {
    HttpTestResponse response = test::ContentResponse(content_, request, {});
    const std::optional<HttpByteRange> range = request.Range();
    if (IsProbe(request) || !range || !range->last) return response;
    std::unique_lock lock(mutex_);
    if (!held_) {
      held_ = TDownloadRange{range->first, *range->last};
      // Bounded, so that a download that never takes over fails its test instead of hanging it.
      changed_.wait_for(lock, std::chrono::seconds(30), [this] { return taken_.has_value(); });
      if (options_.stall_owner) Stall(response);
      return response;
    }
    if (range->first <= held_->First || range->first > held_->Last) return response;
    const bool first_time = !taken_.has_value();
    if (first_time) taken_ = TDownloadRange{range->first, *range->last};
    changed_.notify_all();
    if (first_time && options_.fault_once) options_.fault_once(response);
    if (options_.stall_taker) Stall(response);
    return response;
  }

  static void Stall(HttpTestResponse& response) {
    response.pause_at_body_byte = 0;
    response.pause_ms = 60000;
  }

  const std::string content_;
  const Options options_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<TDownloadRange> held_;
  std::optional<TDownloadRange> taken_;
};

TEST(HttpDownloadTakeOver, AnIdleConnectionFetchesTheUpperPartOfASlowRangeAndEveryByteArrivesOnce) {
  const TempFolder dir;
  const std::string content = RandomBytes(kSize);
  HeldRange held_range(content, {});
  ServedDownload served(dir.Path(), held_range.Handler(), 2, 0);
  DownloadWatch& watch = served.Watch();
  ASSERT_TRUE(watch.Wait());
  EXPECT_EQ(watch.Completions(), 1) << served.Download().ErrorText();

  TDownloadRange held;
  TDownloadRange taken;
  ASSERT_TRUE(held_range.WaitForTakeOver(held, taken));
  // Nothing of the held range had been passed on: the owner keeps one block of it.
  EXPECT_EQ(taken, (TDownloadRange{held.First + THttpDownload::kTakeOverStep, held.Last}));
  EXPECT_TRUE(ReadFile(dir / "a.bin") == content);
  // The bytes beyond the owner's part that it read anyway were not passed on a second time.
  EXPECT_EQ(watch.LastReceived(), kSize);
  EXPECT_EQ(watch.LastWritten(), kSize);
  EXPECT_FALSE(FileExists(dir / "a.bin.!tmp"));
  EXPECT_FALSE(FileExists(dir / "a.bin.!dl"));
}

TEST(HttpDownloadTakeOver, AStopRightAfterATakeOverRecordsExactlyWhatIsMissingAndTheResumeCompletesTheFile) {
  struct Case {
    const char* label;
    bool stall_owner;
    bool stall_taker;
    bool owner_part_missing;
    bool taken_part_missing;
  };
  const std::vector<Case> cases = {
      {"both parts stalled", true, true, true, true},
      {"the taken-over part arrived", true, false, true, false},
      {"the owner's part arrived", false, true, false, true},
  };
  const std::string content = RandomBytes(kSize, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const TempFolder dir;
    HeldRange held_range(content, {c.stall_owner, c.stall_taker, {}});
    TDownloadRange held;
    TDownloadRange taken;
    std::vector<TDownloadRange> expected_missing;
    {
      ServedDownload stopped(dir.Path(), held_range.Handler(), 2, kSize);
      ASSERT_TRUE(held_range.WaitForTakeOver(held, taken));
      if (c.owner_part_missing) expected_missing.push_back({held.First, taken.First - 1});
      if (c.taken_part_missing) expected_missing.push_back(taken);
      const int64_t present = kSize - TotalSize(expected_missing);
      ASSERT_TRUE(DownloadWatch::WaitUntil([&] { return stopped.Download().ReceivedBytes() == present; }));
      EXPECT_EQ(stopped.Watch().Completions() + stopped.Watch().Errors(), 0);
    }
    // Neither part is lost nor claimed as present.
    const std::vector<TDownloadRange> chunks = ResumeChunks(dir / "a.bin.!dl");
    EXPECT_EQ(Joined(chunks), Joined(expected_missing));

    ServedDownload again(dir.Path(), ServeContent(content), 2, kSize);
    DownloadWatch& watch = again.Watch();
    ASSERT_TRUE(watch.Wait());
    EXPECT_EQ(watch.Completions(), 1) << again.Download().ErrorText();
    EXPECT_TRUE(ReadFile(dir / "a.bin") == content);
    EXPECT_EQ(Joined(RequestedRanges(again.Server().Requests())), Joined(expected_missing));
    EXPECT_EQ(watch.LastReceived(), kSize);
  }
}

TEST(HttpDownloadTakeOver, AWrongAnswerToTheTakenOverPartSendsItBackToBeFetchedAgain) {
  struct Case {
    const char* label;
    std::function<void(HttpTestResponse&)> fault;
  };
  const std::vector<Case> cases = {
      {"the whole file with 200",
       [](HttpTestResponse& response) {
         response.status = 200;
         response.reason = "OK";
         response.headers.clear();
         response.body = RandomBytes(kSize, 3);
       }},
      {"cut off half-way", [](HttpTestResponse& response) { response.close_at_body_byte = 100000; }},
  };
  const std::string content = RandomBytes(kSize, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const TempFolder dir;
    HeldRange held_range(content, {false, false, c.fault});
    ServedDownload served(dir.Path(), held_range.Handler(), 2, 0);
    DownloadWatch& watch = served.Watch();
    ASSERT_TRUE(watch.Wait());
    EXPECT_EQ(watch.Completions(), 1) << served.Download().ErrorText();
    EXPECT_TRUE(ReadFile(dir / "a.bin") == content);
    EXPECT_EQ(watch.LastReceived(), kSize);
    TDownloadRange held;
    TDownloadRange taken;
    ASSERT_TRUE(held_range.WaitForTakeOver(held, taken));
    // What did not arrive of the taken-over part was asked for again.
    const std::vector<TDownloadRange> requested = RequestedRanges(served.Server().Requests());
    EXPECT_GE(std::count_if(requested.begin(), requested.end(),
                            [&](const TDownloadRange& range) { return range.Last == taken.Last && range.First >= taken.First; }),
              2);
  }
}

}  // namespace
}  // namespace corvane
