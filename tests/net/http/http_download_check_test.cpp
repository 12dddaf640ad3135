// The owner's check of a completed download: it reads the whole received file, and a file it
// refuses never takes the old file's place and leaves nothing behind.
#include "net/http/http_download.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/http/download_fixture.h"
#include "platform/fs.h"
#include "support/deflate_bytes.h"
#include "support/http_test_responses.h"
#include "support/http_test_server.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::DownloadWatch;
using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;
using test::RandomBytes;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

constexpr int64_t kMiB = 1048576;

struct Transfer {
  const char* label;
  size_t size;
  uint8_t connections;
  bool resumed;     // the first half is on the disk from an earlier download
  bool compressed;  // the body comes gzip-encoded
};

const Transfer kTransfers[] = {
    {"whole file over one connection", 3000, 1, false, false},
    {"ranges over five connections", 2 * kMiB, 5, false, false},
    {"resumed", 2 * kMiB, 5, true, false},
    {"compressed", 100000, 1, false, true},
};

HttpTestServer::Handler Serve(const std::string& content, bool compressed) {
  return [content, compressed](const HttpTestRequest& request) {
    if (!compressed) return test::ContentResponse(content, request);
    HttpTestResponse response = test::TextResponse(test::GzipBytes(content));
    test::SetHeader(response, "Content-Encoding", "gzip");
    return response;
  };
}

TEST(HttpDownloadCheck, SeesTheWholeFileAndARefusedOneReplacesNothing) {
  for (const Transfer& t : kTransfers) {
    for (const bool accept : {false, true}) {
      SCOPED_TRACE(std::string(t.label) + (accept ? ", accepted" : ", refused"));
      const TempFolder dir;
      const std::string content = RandomBytes(t.size, 5);
      const auto half = static_cast<int64_t>(t.size / 2);
      WriteFile(dir / "a.bin", "old");
      if (t.resumed) {
        WriteFile(dir / "a.bin.!tmp", content.substr(0, t.size / 2));
        WriteFile(dir / "a.bin.!dl", "[Setup]\r\nFileSize=" + std::to_string(t.size) + "\r\n[Chunks]\r\nChunk000=" +
                                         std::to_string(half) + "-" + std::to_string(t.size - 1) + "\r\n");
      }
      HttpTestServer server(Serve(content, t.compressed));
      std::mutex mutex;
      std::string seen;
      int checks = 0;
      {
        THttpDownload download(t.connections);
        DownloadWatch watch(download);
        download.SkipProbe();
        download.CheckBeforeMove([&](const std::string& path, const StopQuery&) {
          const std::lock_guard lock(mutex);
          ++checks;
          seen = ReadFile(path);
          return accept ? std::string() : std::string("not the listed file");
        });
        download.Start(server.Url("/a.bin"), dir.Path(), static_cast<int64_t>(t.size));
        ASSERT_TRUE(watch.Wait());
        EXPECT_EQ(watch.Completions(), accept ? 1 : 0);
        EXPECT_EQ(watch.Errors(), accept ? 0 : 1);
        EXPECT_EQ(download.Refused(), !accept);
        EXPECT_EQ(download.ErrorText(), accept ? "" : "not the listed file");
      }
      EXPECT_EQ(checks, 1);
      EXPECT_TRUE(seen == content) << "the whole file, inflated, the part resumed from included";
      if (t.resumed) {
        for (const HttpTestRequest& request : server.Requests()) EXPECT_GE(request.Range()->first, half);
      }
      EXPECT_TRUE(ReadFile(dir / "a.bin") == (accept ? content : "old"));
      for (const char* name : {"a.bin.!tmp", "a.bin.!dl", "a.bin.!inf", "a.bin.!dl.!new"}) {
        EXPECT_FALSE(FileExists(dir / name)) << name;
      }
    }
  }
}

// A stop that comes while the check runs: a file the check passes is moved into place and
// reported all the same (the owner, having destroyed the download, counts it as fetched); one it
// refuses (as a check cut short by the stop does) is neither moved nor reported. Received in
// ranges, it stays with a record listing its last byte, and the next download fetches only that
// byte and checks the file again; otherwise nothing of it stays.
TEST(HttpDownloadCheck, AStopDuringTheCheckMovesAPassedFileAndReportsIt) {
  for (const Transfer& t : kTransfers) {
    if (t.resumed) continue;
    for (const bool accept : {false, true}) {
      SCOPED_TRACE(std::string(t.label) + (accept ? ", accepted" : ", refused"));
      const TempFolder dir;
      const std::string content = RandomBytes(t.size, 6);
      WriteFile(dir / "a.bin", "old");
      HttpTestServer server(Serve(content, t.compressed));
      auto download = std::make_unique<THttpDownload>(t.connections);
      THttpDownload* const self = download.get();
      DownloadWatch watch(*download);
      std::atomic<bool> checking{false};
      std::atomic<bool> saw_stop{false};
      download->SkipProbe();
      download->CheckBeforeMove([&](const std::string&, const StopQuery& stopped) {
        checking.store(true);
        // Destruction has begun on the test's thread and waits for this worker.
        while (self->State() != THttpDownload::TState::kClosing) std::this_thread::yield();
        saw_stop.store(stopped());
        return accept ? std::string() : std::string("not the listed file");
      });
      download->Start(server.Url("/a.bin"), dir.Path(), static_cast<int64_t>(t.size));
      ASSERT_TRUE(DownloadWatch::WaitUntil([&] { return checking.load(); }));
      download.reset();
      EXPECT_TRUE(saw_stop.load());
      EXPECT_EQ(watch.Completions(), accept ? 1 : 0);
      EXPECT_EQ(watch.Errors(), 0) << "a stop is no failure";
      EXPECT_TRUE(ReadFile(dir / "a.bin") == (accept ? content : "old"));
      const bool kept = !accept && t.connections > 1 && !t.compressed;
      EXPECT_EQ(FileExists(dir / "a.bin.!tmp"), kept);
      EXPECT_EQ(FileExists(dir / "a.bin.!dl"), kept);
      for (const char* name : {"a.bin.!inf", "a.bin.!dl.!new"}) EXPECT_FALSE(FileExists(dir / name)) << name;
      if (!kept) continue;
      const auto last = static_cast<int64_t>(t.size) - 1;
      EXPECT_EQ(test::ResumeChunks(dir / "a.bin.!dl"), (std::vector<TDownloadRange>{{last, last}}));
      const size_t first_request = server.RequestCount();
      {
        THttpDownload next(t.connections);
        DownloadWatch next_watch(next);
        next.SkipProbe();
        next.CheckBeforeMove([&](const std::string& path, const StopQuery&) {
          return ReadFile(path) == content ? std::string() : std::string("not the listed file");
        });
        next.Start(server.Url("/a.bin"), dir.Path(), static_cast<int64_t>(t.size));
        ASSERT_TRUE(next_watch.Wait());
        EXPECT_EQ(next_watch.Completions(), 1);
      }
      const std::vector<HttpTestRequest> requests = server.Requests();
      ASSERT_EQ(requests.size(), first_request + 1) << "one request, for the last byte";
      ASSERT_TRUE(requests.back().Range().has_value());
      EXPECT_EQ(requests.back().Range()->first, last);
      EXPECT_EQ(requests.back().Range()->last, last);
      EXPECT_TRUE(ReadFile(dir / "a.bin") == content);
      for (const char* name : {"a.bin.!tmp", "a.bin.!dl", "a.bin.!inf", "a.bin.!dl.!new"}) {
        EXPECT_FALSE(FileExists(dir / name)) << name;
      }
    }
  }
}

}  // namespace
}  // namespace corvane
