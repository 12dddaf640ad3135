#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/http/download_chunk.h"
#include "net/http/http_download.h"
#include "platform/clock.h"
#include "support/byte_ranges.h"
#include "support/http_test_server.h"
#include "support/test_content.h"

namespace corvane::test {

// Binds the events of a download to counters, as the update engine binds them to flags.
class DownloadWatch {
public:
  explicit DownloadWatch(THttpDownload& download);

  // Polls CheckTimeouts every 10 ms, as the owner does, until an event fired or limit_ms of real
  // time passed; true when one fired.
  bool Wait(uint32_t limit_ms = 30000);
  // Real time passes until the predicate holds (polling every 2 ms) or limit_ms is over.
  static bool WaitUntil(const std::function<bool()>& predicate, uint32_t limit_ms = 20000);

  int Completions() const { return completions_.load(); }
  int Errors() const { return errors_.load(); }
  int64_t LastReceived() const { return last_received_.load(); }
  int64_t LastWritten() const { return last_written_.load(); }
  int64_t FirstReceived() const { return first_received_.load(); }

private:
  THttpDownload& download_;
  std::atomic<int> completions_{0};
  std::atomic<int> errors_{0};
  std::atomic<int64_t> last_received_{0};
  std::atomic<int64_t> last_written_{0};
  std::atomic<int64_t> first_received_{-1};
};

// A download of "/a.bin" from a loopback server answering with handler into folder, on a fake
// clock, watched as the owner watches it, and started at once.
class ServedDownload {
public:
  ServedDownload(const std::string& folder, HttpTestServer::Handler handler, uint8_t connections, int64_t expected_size);

  HttpTestServer& Server() { return server_; }
  THttpDownload& Download() { return download_; }
  DownloadWatch& Watch() { return watch_; }

private:
  HttpTestServer server_;
  FakeClock clock_;
  THttpDownload download_;  // after the server and the clock: it uses both until it is destroyed
  DownloadWatch watch_;
};

// The "Range" of each request after the first, as byte ranges, in the order received.
std::vector<TDownloadRange> RequestedRanges(const std::vector<HttpTestRequest>& requests);

// The "Chunks" entries of a resume file.
std::vector<TDownloadRange> ResumeChunks(const std::string& resume_file);

// A handler that serves content with ranges and can be told to misbehave for chosen requests.
// fault returns true when it changed the response.
using FaultRule = std::function<bool(const HttpTestRequest& request, HttpTestResponse& response)>;
HttpTestServer::Handler ServeContent(std::string content, std::string last_modified = {}, FaultRule fault = {});

inline constexpr const char* kLastModified = "Wed, 21 Oct 2015 07:28:00 GMT";

}  // namespace corvane::test
