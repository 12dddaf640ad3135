#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "net/http/download_fixture.h"
#include "net/http/http_download.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "support/http_test_responses.h"
#include "support/http_test_server.h"
#include "support/stalling_range_server.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

#ifdef _WIN32
constexpr char kChildProgram[] = "download_child.exe";
#else
constexpr char kChildProgram[] = "download_child";
#endif

using test::DownloadWatch;
using test::RandomBytes;
using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;
using test::IsProbe;
using test::ReadFile;
using test::RequestedRanges;
using test::TempFolder;

constexpr int64_t kMiB = 1048576;

// A download killed with SIGKILL (no destructor runs, nothing is flushed on the way out) and then
// resumed fetches again at most what it received in the last two seconds before the kill and what
// its connections held in their buffers, and ends with the right file.
TEST(HttpDownloadCrash, AKilledDownloadResumesFromItsLastRecord) {
  constexpr int kConnections = 2;
  constexpr uint32_t kRatePerConnection = 2 * 1024 * 1024;
  const int64_t size = 24 * kMiB;
  const std::string content = RandomBytes(static_cast<size_t>(size));
  const auto sent = std::make_shared<std::atomic<int64_t>>(0);
  HttpTestServer server([&](const HttpTestRequest& request) {
    HttpTestResponse response = test::ContentResponse(content, request);
    if (!IsProbe(request)) {
      response.bytes_per_second = kRatePerConnection;
      response.body_bytes_sent = sent;
    }
    return response;
  });
  const TempFolder dir;
  ChildProcess child = StartProgram(ProgramFolder() + kChildProgram,
                                    "\"" + server.Url("/a.bin") + "\" \"" + dir.Path() + "\" " + std::to_string(kConnections));
  ASSERT_TRUE(child.Started());
  // Four seconds of transfer: more than two seconds' worth and what is in flight.
  ASSERT_TRUE(DownloadWatch::WaitUntil([&] { return sent->load() >= 16 * kMiB || child.HasEnded(); }));
  ASSERT_TRUE(child.Kill());
  ASSERT_TRUE(child.WaitForEnd(5000));
  const int64_t sent_before_kill = sent->load();

  server.SetHandler(test::ServeContent(content));
  const size_t before = server.RequestCount();
  {
    THttpDownload again(kConnections);
    DownloadWatch watch(again);
    again.Start(server.Url("/a.bin"), dir.Path(), size);
    ASSERT_TRUE(watch.Wait());
    EXPECT_EQ(watch.Completions(), 1) << again.ErrorText();
  }
  EXPECT_TRUE(ReadFile(dir / "a.bin") == content);
  std::vector<HttpTestRequest> second = server.Requests();
  second.erase(second.begin(), second.begin() + static_cast<std::ptrdiff_t>(before));
  const int64_t fetched_again = test::TotalSize(RequestedRanges(second));
  const int64_t sent_twice = fetched_again - (size - sent_before_kill);
  const int64_t in_flight = kConnections * static_cast<int64_t>(THttpWorker::kTransferBufferSize) + kMiB;
  EXPECT_LE(sent_twice, 2 * kConnections * int64_t{kRatePerConnection} + in_flight)
      << "sent before the kill " << sent_before_kill << ", fetched after it " << fetched_again;
}

}  // namespace
}  // namespace corvane
