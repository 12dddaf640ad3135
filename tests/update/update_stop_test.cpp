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

// Cut into sixteen ranges for five connections, each larger than the downloader's transfer
// buffer and than the point where the server pauses it: every range hands its first mebibyte to
// the file and then stalls, so the download cannot end before the stop.
constexpr int64_t kBigSize = 24 << 20;
constexpr size_t kHandedOn = 1 << 20;
constexpr size_t kBytesBeforePause = kHandedOn + (64 << 10);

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
  const std::vector<TDownloadRange> missing_ranges = test::Joined(ResumeRangesFromText(test::ReadFile(resume_file), kBigSize));
  const int64_t missing = test::TotalSize(missing_ranges);
  EXPECT_GT(missing, 0);
  EXPECT_LT(missing, kBigSize);
  const size_t first_requests = server.Server().RequestCount();

  server.Release();
  const RunOutcome resumed = RunUpdate(server.Url(), site.Options());
  EXPECT_EQ(resumed.result, UpdateResult::kFetched);
  EXPECT_TRUE(site.Installed("big.bin") == big);
  EXPECT_FALSE(std::filesystem::exists(resume_file));
  EXPECT_EQ(server.ResumedRanges(first_requests), missing_ranges) << "only the missing ranges are fetched again";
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

// A file that cannot be put in place is tried again for seconds; a stop ends the tries and keeps
// the received file, with a record, for the next run (the stop may come during its check too).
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
  EXPECT_THAT(FilesNamed(site, "held.bin"), ::testing::UnorderedElementsAre("held.bin", "held.bin.!tmp", "held.bin.!dl"));
  EXPECT_TRUE(std::filesystem::is_directory(site.Folder() + "held.bin"));

  std::filesystem::remove(site.Folder() + "held.bin");
  const size_t first_request = server.RequestCount();
  const RunOutcome next = RunUpdate(server.Url("/"), site.Options());
  EXPECT_EQ(next.result, UpdateResult::kFetched);
  EXPECT_TRUE(site.Installed("held.bin") == content);
  EXPECT_THAT(FilesNamed(site, "held.bin"), ::testing::ElementsAre("held.bin"));
  std::vector<std::string> ranges;
  const std::vector<HttpTestRequest> requests = server.Requests();
  for (size_t i = first_request; i < requests.size(); ++i) {
    if (requests[i].target.ends_with("held.bin")) ranges.push_back(requests[i].Header("Range"));
  }
  EXPECT_THAT(ranges, ::testing::ElementsAre(::testing::EndsWith("=" + std::to_string(content.size() - 1) + "-" +
                                                                 std::to_string(content.size() - 1))))
      << "only the last byte is fetched again";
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
