/*
 * Implements the download test helpers. DownloadWatch hooks a download's callbacks into atomic
 * counters and high-water marks that the test thread reads through its accessors. ServedDownload
 * builds a loopback server, a fake clock and a download on them in member order, then starts it at
 * once. The free functions read the requested ranges, read resume entries, and build a
 * content-serving handler with an optional fault hook.
 */
#include "net/http/download_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <utility>

#include "platform/ini_profile.h"
#include "support/http_test_responses.h"

namespace corvane::test {

DownloadWatch::DownloadWatch(THttpDownload& download) : download_(download) {
  download.OnComplete = [this](THttpDownload&) { ++completions_; };
  download.OnError = [this](THttpDownload&) { ++errors_; };
  download.OnReceiveProgress = [this](THttpDownload&, uint32_t, int64_t bytes, int64_t) {
    int64_t none = -1;
    // The exchange succeeds only while the value is still -1, so only the first report is kept.
    first_received_.compare_exchange_strong(none, bytes);
    int64_t last = last_received_.load();
    // Raises the stored value to bytes only if bytes is larger. A failed exchange reloads last, so
    // a concurrent larger value ends the loop: with last at 500, a report of 300 changes nothing.
    while (bytes > last && !last_received_.compare_exchange_weak(last, bytes)) {
    }
  };
  download.OnWriteProgress = [this](THttpDownload&, uint32_t, int64_t bytes, int64_t) {
    int64_t last = last_written_.load();
    while (bytes > last && !last_written_.compare_exchange_weak(last, bytes)) {
    }
  };
}

bool DownloadWatch::Wait(uint32_t limit_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  // Returns as soon as either a completion or an error has fired. CheckTimeouts runs here because
  // nothing else drives timeouts during a test.
  while (completions_.load() + errors_.load() == 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    download_.CheckTimeouts();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool DownloadWatch::WaitUntil(const std::function<bool()>& predicate, uint32_t limit_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  // Unlike Wait, this loop does not call CheckTimeouts; it only watches the predicate.
  while (!predicate()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

ServedDownload::ServedDownload(const std::string& folder, HttpTestServer::Handler handler, uint8_t connections,
                               int64_t expected_size)
    : server_(std::move(handler)), download_(connections, clock_), watch_(download_) {
  download_.Start(server_.Url("/a.bin"), folder, expected_size);
}

std::vector<TDownloadRange> RequestedRanges(const std::vector<HttpTestRequest>& requests) {
  std::vector<TDownloadRange> ranges;
  // Starts at index 1, so the first request is never counted. Only ranges with a stated last byte
  // are collected.
  for (size_t i = 1; i < requests.size(); ++i) {
    const std::optional<HttpByteRange> range = requests[i].Range();
    if (range && range->last) ranges.push_back({range->first, *range->last});
  }
  return ranges;
}

std::vector<TDownloadRange> ResumeChunks(const std::string& resume_file) {
  std::vector<TDownloadRange> chunks;
  // Keys are three hexadecimal digits (Chunk009, then Chunk00A), and reading stops at the first
  // empty entry or one without a dash.
  for (int index = 0;; ++index) {
    char key[16];
    std::snprintf(key, sizeof key, "Chunk%03X", static_cast<unsigned>(index));
    const std::string value = GetProfileText(resume_file, "Chunks", key, "");
    const size_t dash = value.find('-');
    if (value.empty() || dash == std::string::npos) break;
    chunks.push_back({std::stoll(value.substr(0, dash)), std::stoll(value.substr(dash + 1))});
  }
  return chunks;
}

HttpTestServer::Handler ServeContent(std::string content, std::string last_modified, FaultRule fault) {
  // Shared ownership lets every copy of the handler serve one copy of the content.
  auto shared = std::make_shared<const std::string>(std::move(content));
  return [shared, last_modified = std::move(last_modified), fault = std::move(fault)](const HttpTestRequest& request) {
    ContentOptions options;
    options.last_modified = last_modified;
    HttpTestResponse response = ContentResponse(*shared, request, options);
    // The fault hook may rewrite the response; its true-or-false answer is not used here.
    if (fault) fault(request, response);
    return response;
  };
}

}  // namespace corvane::test
