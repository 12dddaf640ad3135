/*
 * Drives THttpDownload against a local test server whose answers to range requests are altered by
 * fault rules, and checks that each download ends either with the intact file or with one reported
 * error. CountedFault and Faulty limit a change to a set number of range requests after the probe.
 * Download runs one transfer in a fresh folder with a FakeClock and gathers the result into an
 * Outcome. The tests cover cut-off, refused, shifted, short and overlong ranges; failed first
 * answers; a stalled worker; a full disk; an oversized gzip body; destruction wherever the
 * download waits; and two ranges finishing together.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/http/download_fixture.h"
#include "net/http/http_download.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "support/deflate_bytes.h"
#include "support/http_test_responses.h"
#include "support/http_test_server.h"
#include "support/stalling_range_server.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::DownloadWatch;
using test::RandomBytes;
using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;
using test::IsProbe;
using test::ReadFile;
using test::RequestedRanges;
using test::ServeContent;
using test::TempFolder;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr int64_t kMiB = 1048576;

// Applies a fault to the first `times` range requests after the probe (every one when times < 0).
class CountedFault {
public:
  using Change = std::function<void(const HttpTestRequest&, HttpTestResponse&)>;
  // A negative `times` is never decremented, so it never reaches zero and the change applies to
  // every range request.
  CountedFault(int times, Change change) : times_(times), change_(std::move(change)) {}

  // Returns whether the change was applied. The probe is always let through untouched. For
  // example, with times 2 the first two range requests are changed and the third returns false.
  bool operator()(const HttpTestRequest& request, HttpTestResponse& response) {
    if (IsProbe(request)) return false;
    {
      const std::lock_guard lock(mutex_);
      if (times_ == 0) return false;
      // Only a positive count is decremented, so -1 stays -1 and passes the zero test forever.
      if (times_ > 0) --times_;
    }
    // Called outside the lock, so two requests may apply their change at the same time; the
    // changes in this file write only atomics or their own response.
    change_(request, response);
    return true;
  }

private:
  std::mutex mutex_;
  int times_;
  Change change_;
};

// The shared pointer lets every copy of the returned rule use one counter and one mutex; a mutex
// cannot be copied. Without it, copies would keep separate counts.
test::FaultRule Faulty(int times, CountedFault::Change change) {
  auto fault = std::make_shared<CountedFault>(times, std::move(change));
  return [fault](const HttpTestRequest& request, HttpTestResponse& response) { return (*fault)(request, response); };
}

// What one run of Download leaves behind: the watch's counts, the last error text, whether the
// final file matches, whether a partial file stayed, and every request the server saw.
struct Outcome {
  int completions = 0;
  int errors = 0;
  std::string error_text;
  bool file_intact = false;
  bool partial_file_left = false;
  std::vector<HttpTestRequest> requests;
};

// The download is destroyed inside the inner scope before any file is inspected, so whatever its
// teardown removes or keeps is already on disk. The requests are taken from the server as a whole,
// so they include the probe and any earlier download served by it.
Outcome Download(HttpTestServer& server, const std::string& content, int connections, int64_t expected_size = 0) {
  const TempFolder dir;
  FakeClock clock;
  Outcome outcome;
  {
    THttpDownload download(static_cast<uint8_t>(connections), clock);
    DownloadWatch watch(download);
    download.Start(server.Url("/a.bin"), dir.Path(), expected_size);
    EXPECT_TRUE(watch.Wait());
    outcome.completions = watch.Completions();
    outcome.errors = watch.Errors();
    outcome.error_text = download.ErrorText();
  }
  // Counts as intact only if the file exists and its bytes equal the content exactly.
  outcome.file_intact = FileExists(dir / "a.bin") && ReadFile(dir / "a.bin") == content;
  outcome.partial_file_left = FileExists(dir / "a.bin.!tmp");
  outcome.requests = server.Requests();
  return outcome;
}

TEST(HttpDownloadFaults, ARangeCutOffIsFetchedAgainFromWhereItBroke) {
  const std::string content = RandomBytes(4 * kMiB);
  std::atomic<int64_t> broken_first{-1};
  // Set on the server's side, so it is atomic; -1 means no range has been broken yet.
  HttpTestServer server(ServeContent(content, {}, Faulty(1, [&](const HttpTestRequest& request, HttpTestResponse& response) {
    broken_first = request.Range()->first;
    response.close_at_body_byte = 700000;
  })));
  const Outcome outcome = Download(server, content, 2);
  EXPECT_EQ(outcome.completions, 1) << outcome.error_text;
  EXPECT_TRUE(outcome.file_intact);
  const std::vector<TDownloadRange> ranges = RequestedRanges(outcome.requests);
  const auto broken = std::find_if(ranges.begin(), ranges.end(), [&](const TDownloadRange& r) { return r.First == broken_first.load(); });
  ASSERT_NE(broken, ranges.end());
  // The retry begins exactly 700000 bytes past the broken range's start and keeps its end.
  EXPECT_NE(std::find(ranges.begin(), ranges.end(), TDownloadRange{broken->First + 700000, broken->Last}), ranges.end());
  // Only the part not yet delivered is asked for again.
  EXPECT_EQ(test::TotalSize(ranges), 4 * kMiB + broken->Size() - 700000);
}

// One answer to a range request. Cases with times 1 or 2 expect the download to recover; cases
// with times -1 expect it to give up.
struct FaultCase {
  const char* label;
  int times;
  CountedFault::Change change;
  const char* error_part;  // empty: the download completes
};

TEST(HttpDownloadFaults, EveryAnswerToARangeEndsInTheFileOrAnError) {
  // Every changed request gets an empty 416 answer instead of its range.
  const auto refused = [](const HttpTestRequest&, HttpTestResponse& response) {
    response = test::TextResponse({}, 416, "Requested Range Not Satisfiable");
  };
  // Answers with 200 and a different 2 MiB body without range headers, as a server that ignores
  // Range would.
  const auto whole_file = [](const HttpTestRequest&, HttpTestResponse& response) {
    response.status = 200;
    response.reason = "OK";
    response.headers.clear();
    response.body = RandomBytes(2 * kMiB);
  };
  // Claims the body starts one byte later than asked while sending the body unchanged, so the
  // declared and requested starts disagree.
  const auto shifted = [](const HttpTestRequest& request, HttpTestResponse& response) {
    const int64_t first = request.Range()->first + 1;
    test::SetHeader(response, "Content-Range", "bytes " + std::to_string(first) + "-" +
                                                   std::to_string(*request.Range()->last) + "/" + std::to_string(2 * kMiB));
  };
  const auto unavailable = [](const HttpTestRequest&, HttpTestResponse& response) {
    response = test::TextResponse("busy", 503, "Service Unavailable");
  };
  // Cuts the body in half and declares a matching, shorter Content-Range, so the answer is
  // consistent but covers only part of the range.
  const auto short_answer = [](const HttpTestRequest& request, HttpTestResponse& response) {
    response.body.resize(response.body.size() / 2);
    const int64_t first = request.Range()->first;
    test::SetHeader(response, "Content-Range", "bytes " + std::to_string(first) + "-" +
                                                   std::to_string(first + static_cast<int64_t>(response.body.size()) - 1) +
                                                   "/" + std::to_string(2 * kMiB));
  };
  // Chunked framing carries no length, so the eight extra bytes arrive past the range's end.
  const auto long_chunked = [](const HttpTestRequest&, HttpTestResponse& response) {
    response.body += "overflow";
    response.framing = test::BodyFraming::kChunked;
  };
  // Converted so they compare against the download's error texts; kept as strings because the
  // cases below hold pointers into them.
  const std::string range_refused = Utf8ToAnsi(":续传范围错误:Bytes=");
  const std::string range_ignored = Utf8ToAnsi(":服务器忽略了续传范围:Bytes=");
  const std::vector<FaultCase> cases = {
      {"416 once", 1, refused, ""},
      {"416 always", -1, refused, range_refused.c_str()},
      {"200 once", 1, whole_file, ""},
      {"200 always", -1, whole_file, range_ignored.c_str()},
      {"Content-Range shifted once", 1, shifted, ""},
      {"Content-Range shifted always", -1, shifted, "Content-Range Assert"},
      {"503", 1, unavailable, " 503 Service Unavailable /a.bin"},
      {"half a range, twice", 2, short_answer, ""},
      {"more than the range", 3, long_chunked, ""},
  };
  for (const FaultCase& c : cases) {
    const std::string content = RandomBytes(2 * kMiB);
    HttpTestServer server(ServeContent(content, {}, Faulty(c.times, c.change)));
    const Outcome outcome = Download(server, content, 2);
    // An empty error_part marks a case that must complete.
    if (*c.error_part == '\0') {
      EXPECT_EQ(outcome.completions, 1) << c.label << ": " << outcome.error_text;
      EXPECT_EQ(outcome.errors, 0) << c.label;
      EXPECT_TRUE(outcome.file_intact) << c.label;
    } else {
      EXPECT_EQ(outcome.completions, 0) << c.label;
      EXPECT_EQ(outcome.errors, 1) << c.label;
      EXPECT_THAT(outcome.error_text, HasSubstr(c.error_part)) << c.label;
      // Each error text begins with the server's address.
      EXPECT_THAT(outcome.error_text, StartsWith("127.0.0.1:")) << c.label;
      // Bounded: a few takes of each range, never without end.
      EXPECT_LE(outcome.requests.size(), 1u + (3 * 2 + 1) * THttpWorker::kAttempts) << c.label;
    }
  }
}

// Every range answer claims a total of 2000 bytes while the caller expects 1000.
TEST(HttpDownloadFaults, ALaterRangeOfAnotherSizeThanExpectedFailsTheDownload) {
  const std::string content = RandomBytes(1000);
  HttpTestServer server(ServeContent(content, {}, Faulty(-1, [](const HttpTestRequest&, HttpTestResponse& response) {
    test::SetHeader(response, "Content-Range", "bytes 0-999/2000");
  })));
  const Outcome outcome = Download(server, content, 5, 1000);
  EXPECT_EQ(outcome.errors, 1);
  // The exact text pins the format: address and port, path, then the size received and the size
  // expected.
  EXPECT_EQ(outcome.error_text, "127.0.0.1:" + std::to_string(server.Port()) + " File (/a.bin) Length Error: 2000 <> 1000");
}

// A first answer that refuses the file is reported at once, with what the server said; only a
// first request that gets no answer at all waits for the watchdog's time-out.
TEST(HttpDownloadFaults, AFailedFirstAnswerIsReportedAtOnceWithTheReason) {
  // `listening` false makes the case destroy the server before the download starts, so nothing
  // answers on its port.
  struct Case {
    const char* label;
    const char* path;
    int64_t expected_size;
    bool listening;
    std::string error_part;
  };
  const std::vector<Case> cases = {
      {"404", "/missing.bin", 0, true, " 404 Not Found /missing.bin"},
      {"503", "/busy.bin", 0, true, " 503 Service Unavailable /busy.bin"},
      {"size differs from the expected one", "/a.bin", 1000, true, " File (/a.bin) Length Error: 2000 <> 1000"},
      {"no file name", "/dir/", 0, true, Utf8ToAnsi("地址中没有文件名")},
      {"nothing listens", "/a.bin", 0, false, Utf8ToAnsi("无法连接到 127.0.0.1:")},
      {"no answer", "/silent.bin", 0, true, Utf8ToAnsi("超时错误")},
  };
  const std::string content = RandomBytes(2000);
  for (const Case& c : cases) {
    auto server = std::make_unique<HttpTestServer>([&](const HttpTestRequest& request) {
      if (request.target == "/busy.bin") return test::TextResponse("busy", 503, "Service Unavailable");
      HttpTestResponse response = test::ContentResponse(content, request);
      // Holds the head back for 60 seconds, far past any wait in this test, so only the watchdog
      // can end the request.
      if (request.target == "/silent.bin") response.delay_before_head_ms = 60000;
      if (request.target != "/a.bin" && request.target != "/dir/" && request.target != "/silent.bin") {
        response = test::TextResponse("no", 404, "Not Found");
      }
      return response;
    });
    // The URL is taken before the server may be destroyed, so it still names the freed port.
    const std::string url = server->Url(c.path);
    if (!c.listening) server.reset();
    const TempFolder dir;
    FakeClock clock;
    THttpDownload download(5, clock);
    DownloadWatch watch(download);
    download.Start(url, dir.Path(), c.expected_size);
    const bool silent = c.error_part == Utf8ToAnsi("超时错误");
    // The silent case waits only 200 ms and must see no error, which shows that its failure comes
    // from the time-out alone; the others get up to 10 seconds.
    const bool at_once = DownloadWatch::WaitUntil([&] { return watch.Errors() > 0; }, silent ? 200 : 10000);
    if (silent) {
      EXPECT_FALSE(at_once) << c.label;
      // Moving the fake clock past kStallMs and calling CheckTimeouts is what reports the silent
      // first request.
      clock.Advance(THttpDownload::kStallMs + 1);
      download.CheckTimeouts();
    } else {
      EXPECT_TRUE(at_once) << c.label;
    }
    EXPECT_EQ(watch.Errors(), 1) << c.label;
    EXPECT_EQ(watch.Completions(), 0) << c.label;
    EXPECT_THAT(download.ErrorText(), HasSubstr(c.error_part)) << c.label;
    // The watchdog has nothing to add to a failure already reported.
    clock.Advance(THttpDownload::kStallMs + 1);
    download.CheckTimeouts();
    EXPECT_EQ(watch.Errors(), 1) << c.label;
    EXPECT_THAT(download.ErrorText(), HasSubstr(c.error_part)) << c.label;
    // Checks the names a partial file and its record would take with an empty base name.
    EXPECT_FALSE(FileExists(dir / ".!tmp")) << c.label;
    EXPECT_FALSE(FileExists(dir / ".!dl")) << c.label;
  }
}

TEST(HttpDownloadFaults, AStalledWorkerIsReplacedAndItsRangeFinished) {
  const std::string content = RandomBytes(4 * kMiB);
  std::atomic<int64_t> stalled_first{-1};
  HttpTestServer server(ServeContent(content, {}, Faulty(1, [&](const HttpTestRequest& request, HttpTestResponse& response) {
    stalled_first = request.Range()->first;
    // The worker gets 1000 bytes of its range, then waits 60 seconds for the rest.
    response.pause_at_body_byte = 1000;
    response.pause_ms = 60000;
  })));
  const TempFolder dir;
  FakeClock clock;
  THttpDownload download(2, clock);
  DownloadWatch watch(download);
  download.Start(server.Url("/a.bin"), dir.Path(), 0);
  // Everything but the stalled range arrives; its worker holds 1000 bytes it has not handed on.
  ASSERT_TRUE(DownloadWatch::WaitUntil([&] {
    const int64_t first = stalled_first.load();
    if (first < 0) return false;
    for (const TDownloadRange& range : RequestedRanges(server.Requests())) {
      // The stalled worker's 1000 bytes are not in ReceivedBytes, so the count equals the content
      // minus that whole range only once every other range has arrived.
      if (range.First == first) return download.ReceivedBytes() == 4 * kMiB - range.Size();
    }
    return false;
  }));
  // Nothing may finish while the stall holds.
  EXPECT_EQ(watch.Completions() + watch.Errors(), 0);
  // No CheckTimeouts call follows, so the download itself must notice the stall once the fake
  // clock passes kStallMs.
  clock.Advance(THttpDownload::kStallMs + 1);
  ASSERT_TRUE(watch.Wait());
  EXPECT_EQ(watch.Completions(), 1) << download.ErrorText();
  EXPECT_TRUE(ReadFile(dir / "a.bin") == content);
  std::vector<TDownloadRange> ranges = RequestedRanges(server.Requests());
  const auto stalled = std::find_if(ranges.begin(), ranges.end(), [&](const TDownloadRange& r) { return r.First == stalled_first.load(); });
  ASSERT_NE(stalled, ranges.end());
  // The last range asked for is the replacement, starting 1000 bytes into the stalled range and
  // keeping its end.
  EXPECT_EQ(ranges.back(), (TDownloadRange{stalled->First + 1000, stalled->Last}));
}

TEST(HttpDownloadFaults, ABrokenTransferWithoutRangesIsReported) {
  const std::string content = RandomBytes(3 * kMiB);
  test::ContentOptions options;
  // The server answers every request with the whole file, and each body is cut off after 5000
  // bytes.
  options.ranges = test::RangeSupport::kIgnore;
  HttpTestServer server([&](const HttpTestRequest& request) {
    HttpTestResponse response = test::ContentResponse(content, request, options);
    response.close_at_body_byte = 5000;
    return response;
  });
  const Outcome outcome = Download(server, content, 5);
  EXPECT_EQ(outcome.errors, 1);
  EXPECT_THAT(outcome.error_text, HasSubstr(Utf8ToAnsi("服务器不支持续传")));
  EXPECT_FALSE(outcome.partial_file_left);
  // A single request shows that a transfer without ranges is not retried.
  EXPECT_EQ(outcome.requests.size(), 1u);
}

// A write that fails for want of space says so at once, names the partial file, and leaves no
// record that would claim what never reached the disk.
TEST(HttpDownloadFaults, AFullDiskIsReportedWithTheFile) {
#ifdef _WIN32
  // The test needs /dev/full, which Windows does not have.
  GTEST_SKIP() << "Windows has no device that refuses every write as a full disk (/dev/full)";
#endif
  const TempFolder dir;
  const std::string content = RandomBytes(2 * kMiB);
  HttpTestServer server(ServeContent(content));
  // Every write to the partial file fails as on a full disk.
  std::filesystem::create_symlink("/dev/full", dir / "a.bin.!tmp");
  FakeClock clock;
  {
    THttpDownload download(2, clock);
    DownloadWatch watch(download);
    download.Start(server.Url("/a.bin"), dir.Path(), 0);
    ASSERT_TRUE(watch.Wait());
    EXPECT_EQ(watch.Errors(), 1);
    // The error text must begin with the full-disk message followed by the partial file's path.
    EXPECT_THAT(download.ErrorText(), StartsWith(Utf8ToAnsi("磁盘空间不足: ") + (dir / "a.bin.!tmp")));
  }
  // No resume record may survive, because none of the bytes reached the disk.
  EXPECT_FALSE(FileExists(dir / "a.bin.!dl"));
  EXPECT_FALSE(FileExists(dir / "a.bin"));
}

// A small compressed body that would inflate far beyond the expected size is refused before it
// fills the disk, and nothing of it stays.
TEST(HttpDownloadFaults, ACompressedBodyInflatesNoFurtherThanTheExpectedSize) {
  const TempFolder dir;
  // 64 MiB of zero bytes, gzip-compressed, with the headers replaced by Content-Encoding alone.
  HttpTestResponse response = test::TextResponse(test::GzipBytes(std::string(64 << 20, '\0')));
  response.headers = {{"Content-Encoding", "gzip"}};
  // Every request gets a copy of this same answer, the probe included.
  HttpTestServer server([&](const HttpTestRequest&) { return response; });
  FakeClock clock;
  {
    THttpDownload download(5, clock);
    DownloadWatch watch(download);
    // An expected size of 1000 is the limit the inflated data must not exceed.
    download.Start(server.Url("/a.bin"), dir.Path(), 1000);
    ASSERT_TRUE(watch.Wait());
    EXPECT_EQ(watch.Errors(), 1);
    EXPECT_THAT(download.ErrorText(), HasSubstr(Utf8ToAnsi("解压后的数据超过 1000 字节")));
  }
  for (const char* name : {"a.bin", "a.bin.!tmp", "a.bin.!inf", "a.bin.!dl"}) EXPECT_FALSE(FileExists(dir / name)) << name;
}

// Destroying the download, as a stopped update run does, returns within a second wherever the
// download is: waiting for a first answer, in a paused or slow body, or retrying the final rename.
TEST(HttpDownloadFaults, DestructionReturnsWithinASecondWhereverTheDownloadIs) {
  enum class Where { kFirstAnswer, kPausedBody, kSlowBody, kRenaming };
  const std::vector<std::pair<const char*, Where>> cases = {
      {"first answer", Where::kFirstAnswer},
      {"paused body", Where::kPausedBody},
      {"slow body", Where::kSlowBody},
      {"renaming", Where::kRenaming},
  };
  const std::string content = RandomBytes(2 * kMiB);
  for (const auto& [label, where] : cases) {
    const TempFolder dir;
    // The rule returns true for every request, the probe included, and changes only what its case
    // needs.
    HttpTestServer server(ServeContent(content, {}, [where = where](const HttpTestRequest& request, HttpTestResponse& response) {
      const bool probe = IsProbe(request);
      // The probe is the first request, so delaying its head keeps the download waiting for a
      // first answer.
      if (where == Where::kFirstAnswer && probe) response.delay_before_head_ms = 60000;
      if (where == Where::kPausedBody && !probe) {
        response.pause_at_body_byte = 1000;
        response.pause_ms = 60000;
      }
      // At 65536 bytes a second, 2 MiB would take 32 seconds, far longer than the test waits.
      if (where == Where::kSlowBody && !probe) response.bytes_per_second = 65536;
      return true;
    }));
    // Without this folder the final rename would succeed and the download would complete.
    if (where == Where::kRenaming) {
      // The file's name is taken by a folder that is not empty: every rename fails.
      std::filesystem::create_directories(dir / "a.bin/sub");
    }
    FakeClock clock;
    auto download = std::make_unique<THttpDownload>(2, clock);
    DownloadWatch watch(*download);
    download->Start(server.Url("/a.bin"), dir.Path(), 0);
    if (where == Where::kRenaming) {
      // The renaming case waits until all bytes are in; the others wait for the probe alone, or
      // for the probe plus one range for each of the two connections.
      ASSERT_TRUE(DownloadWatch::WaitUntil([&] { return download->ReceivedBytes() == 2 * kMiB; })) << label;
    } else {
      ASSERT_TRUE(server.WaitForRequests(where == Where::kFirstAnswer ? 1 : 3, 10000)) << label;
    }
    // Gives the download time to settle into the state being tested before the timing starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto begun = std::chrono::steady_clock::now();
    // Destroying the download is the measured step; it must take under a second.
    download.reset();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun);
    EXPECT_LT(took.count(), 1000) << label;
    EXPECT_EQ(watch.Completions(), 0) << label;
  }
}

// Each range pauses 30 ms before its last byte, so both connections tend to finish at about the
// same moment. Eight rounds give a race between the two finishers several chances to complete the
// file twice or fail it.
TEST(HttpDownloadFaults, TheLastTwoRangesEndingTogetherFinishTheFileOnce) {
  const std::string content = RandomBytes(kMiB);
  for (int round = 0; round < 8; ++round) {
    HttpTestServer server(ServeContent(content, {}, Faulty(-1, [](const HttpTestRequest&, HttpTestResponse& response) {
      // The pause comes one byte before the end of each range's body.
      response.pause_at_body_byte = response.body.size() - 1;
      response.pause_ms = 30;
    })));
    const Outcome outcome = Download(server, content, 2);
    EXPECT_EQ(outcome.completions, 1) << round;
    EXPECT_EQ(outcome.errors, 0) << round << ": " << outcome.error_text;
    EXPECT_TRUE(outcome.file_intact) << round;
  }
}

}  // namespace
}  // namespace corvane
