// A stop in the middle of a download, the resume that follows, and the run log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "net/http/download_chunk.h"
#include "platform/codepage.h"
#include "support/http_test_responses.h"
#include "support/http_test_server.h"
#include "support/stalling_range_server.h"
#include "update/update_run_fixture.h"

namespace corvane {
namespace {

using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;
using test::RunOutcome;
using test::RunUpdate;
using test::TreeFile;
using test::UpdateSite;
using test::WithoutArchives;
using ::testing::Contains;
using ::testing::HasSubstr;

// Ranges larger than the downloader's transfer buffer, so that a pause within one still hands
// its first mebibyte to the file.
constexpr int64_t kBigSize = 12 << 20;
constexpr size_t kHandedOn = 1 << 20;
constexpr size_t kBytesBeforePause = kHandedOn + (64 << 10);

// The bytes of the ranges of target that the run asked for which began with the first manifest
// request recorded at or after index first. Requests that a stopped run sent just before its end
// may be recorded later than that; they came on connections accepted before the new run's first
// one (the server numbers connections in the order they were made) and do not count.
int64_t ResumedRangeBytes(const HttpTestServer& server, size_t first, const std::string& target, int64_t size) {
  const std::vector<HttpTestRequest> requests = server.Requests();
  size_t start = SIZE_MAX;
  for (size_t i = first; i < requests.size() && start == SIZE_MAX; ++i) {
    if (requests[i].target == "/update.json") start = requests[i].connection;
  }
  int64_t bytes = 0;
  for (size_t i = first; i < requests.size(); ++i) {
    const HttpTestRequest& request = requests[i];
    if (request.target != target || request.connection < start || test::IsProbe(request)) continue;
    if (const std::optional<test::HttpByteRange> range = request.Range()) bytes += range->last.value_or(size - 1) - range->first + 1;
  }
  return bytes;
}

TEST(UpdateStop, AStopMidDownloadPostsNoEndAndTheNextRunFetchesOnlyTheMissingRanges) {
  UpdateSite site;
  const std::string big = test::RandomBytes(kBigSize, 11);
  site.Publish({{"big.bin", big}, {"small.txt", "small"}}, WithoutArchives());
  site.Install("small.txt", "small");
  site.SetUpdateNow("1");
  test::StallingRangeServer server(site.Tree(), "/big.bin", big, kBytesBeforePause);
  const RunOutcome stopped =
      RunUpdate(server.Url(), site.Options(), 0, "data\\update.local",
                [](const RunOutcome& so_far) { return !so_far.item.empty() && so_far.item.back().first >= kHandedOn; });
  ASSERT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.done_messages, 0) << "a stopped run posts no end";
  EXPECT_EQ(site.UpdateNow(), "1");
  const std::string resume_file = site.Folder() + "big.bin.!dl";
  ASSERT_TRUE(std::filesystem::exists(resume_file));
  int64_t missing = 0;
  for (const TDownloadRange& range : ResumeRangesFromText(test::ReadFile(resume_file), kBigSize))
    missing += range.Size();
  EXPECT_GT(missing, 0);
  EXPECT_LT(missing, kBigSize);
  const size_t first_requests = server.Server().RequestCount();

  server.Release();
  const RunOutcome resumed = RunUpdate(server.Url(), site.Options());
  EXPECT_EQ(resumed.result, UpdateResult::kFetched);
  EXPECT_TRUE(site.Installed("big.bin") == big);
  EXPECT_FALSE(std::filesystem::exists(resume_file));
  EXPECT_EQ(ResumedRangeBytes(server.Server(), first_requests, "/big.bin", kBigSize), missing)
      << "only the missing ranges are fetched again";
  EXPECT_EQ(site.UpdateNow(), "0");
}

TEST(UpdateStop, AStopWhileTheManifestIsFetchedEndsTheRunAtOnce) {
  UpdateSite site;
  HttpTestServer server([](const HttpTestRequest&) {
    HttpTestResponse response = test::TextResponse("[]");
    response.delay_before_head_ms = 600000;
    return response;
  });
  const RunOutcome run = RunUpdate(server.Url("/"), site.Options(), 0, "data\\update.local",
                                   [](const RunOutcome& so_far) { return !so_far.total.empty(); });
  EXPECT_TRUE(run.stopped);
  EXPECT_EQ(run.done_messages, 0);
  EXPECT_FALSE(std::filesystem::exists(site.Folder() + "ErrorLog.txt")) << "nothing was logged";
}

// Files below the installation whose names start with name: the file and anything beside it.
std::vector<std::string> FilesNamed(const UpdateSite& site, const std::string& name) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(site.Folder())) {
    const std::string file = entry.path().filename().string();
    if (file.starts_with(name)) files.push_back(file);
  }
  return files;
}

// A stop in the middle of one large entry's unpacking ends it there: the file is not put in
// place, nothing of it or its archive stays, and the next run fetches it whole.
TEST(UpdateStop, AStopWhileALargeEntryIsUnpackedEndsTheUnpackingAndLeavesNothing) {
  UpdateSite site;
  const std::string big(std::string(96 << 20, 'a'));
  site.Publish({{"big.dat", big}});
  ASSERT_TRUE(std::filesystem::exists(site.Tree() + "big.dat.zip"));
  site.SetUpdateNow("1");
  HttpTestServer server(test::ServeFolder(site.Tree()));
  const RunOutcome stopped =
      RunUpdate(server.Url("/"), site.Options(), 0, "data\\update.local", [](const RunOutcome& so_far) {
        // The unpacking's percentages, not the download's bytes.
        return !so_far.item.empty() && so_far.item.back().second == 100 && so_far.item.back().first >= 1 &&
               so_far.item.back().first < 100;
      });
  ASSERT_TRUE(stopped.stopped);
  EXPECT_THAT(FilesNamed(site, "big.dat"), ::testing::IsEmpty()) << "neither the file, its archive nor a part of it";

  const RunOutcome next = RunUpdate(server.Url("/"), site.Options());
  EXPECT_EQ(next.result, UpdateResult::kFetched);
  EXPECT_TRUE(site.Installed("big.dat") == big);
  EXPECT_THAT(FilesNamed(site, "big.dat"), ::testing::ElementsAre("big.dat"));
}

// A file that cannot be put in place is tried again for seconds; a stop ends the tries.
TEST(UpdateStop, AStopWhileTheFileCannotBePutInPlaceEndsTheRetries) {
  UpdateSite site;
  const std::string content = test::RandomBytes(64 << 10, 5);
  site.Publish({{"held.bin", content}}, WithoutArchives());
  site.SetUpdateNow("1");
  // A folder where the file belongs: every rename onto it fails.
  std::filesystem::create_directories(site.Folder() + "held.bin");
  HttpTestServer server(test::ServeFolder(site.Tree()));
  std::chrono::steady_clock::time_point stop_at;
  const RunOutcome stopped = RunUpdate(server.Url("/"), site.Options(), 0, "data\\update.local",
                                       [&](const RunOutcome& so_far) {
                                         // All written: the download is putting the file in place.
                                         if (so_far.item.empty() || so_far.item.back().first != content.size()) return false;
                                         stop_at = std::chrono::steady_clock::now();
                                         return true;
                                       });
  const auto stopping = std::chrono::steady_clock::now() - stop_at;
  ASSERT_TRUE(stopped.stopped);
  // The tries would take ten seconds.
  EXPECT_LT(stopping, std::chrono::seconds(5));
  EXPECT_THAT(FilesNamed(site, "held.bin"), ::testing::ElementsAre("held.bin"));
  EXPECT_TRUE(std::filesystem::is_directory(site.Folder() + "held.bin"));
}

TEST(RunLog, LinesCarryTheLocalTimeAndAreWrittenInCodePage936WhenTheRunEnds) {
  UpdateSite site;
  site.Publish({{"good.dat", "good"}, {"bad.dat", "bad"}}, WithoutArchives());
  test::WriteFile(site.Tree() + "bad.dat", "BAD");
  site.SetUpdateNow("1");
  HttpTestServer server(test::ServeFolder(site.Tree()));
  const RunOutcome run = RunUpdate(server.Url("/"), site.Options());
  EXPECT_EQ(run.result, UpdateResult::kFailed);
  const std::string log = site.RunLog();
  ASSERT_FALSE(log.empty());
  EXPECT_THAT(log, HasSubstr(Utf8ToAnsi("bad.dat MD5值不正确.") + "\r\n"));
  std::vector<std::string> lines;
  for (size_t start = 0; start < log.size();) {
    const size_t end = log.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
    lines.push_back(AnsiToUtf8(log.substr(start, end - start)));
    start = end + 2;
  }
  const std::regex stamped(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} .+)");
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, stamped)) << line;
  const std::string download = "下载：" + server.Url("//bad.dat");
  int downloads = 0;
  int mismatches = 0;
  for (const std::string& line : lines) {
    downloads += line.ends_with(" " + download);
    mismatches += line.ends_with(" bad.dat MD5值不正确.");
  }
  EXPECT_EQ(downloads, 3);
  EXPECT_EQ(mismatches, 3);
  EXPECT_THAT(lines.back(), HasSubstr("更新未完成: 1 个文件未能更新，请稍后再试"));
}

}  // namespace
}  // namespace corvane
