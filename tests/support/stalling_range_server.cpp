/*
 * Wraps an HttpTestServer whose handler serves the target file from memory and everything else
 * from the folder. Requests of the target other than the probe get a long pause after pause_at
 * body bytes, until Release installs a handler without pauses. The counting methods read the
 * server's recorded requests, leaving out the probe and other targets.
 */
#include "support/stalling_range_server.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "support/http_test_responses.h"

namespace corvane::test {
namespace {

// Long enough to outlast any test; a stalled range ends with its connection.
constexpr uint32_t kStallMs = 600000;

}  // namespace

bool IsProbe(const HttpTestRequest& request) {
  const std::optional<HttpByteRange> range = request.Range();
  // Only bytes 0 to 0 is the probe; an open range from 0 is not, since its last is empty.
  return range && range->first == 0 && range->last == 0;
}

StallingRangeServer::StallingRangeServer(std::string tree_folder, std::string target, std::string content,
                                         size_t pause_at)
    : target_(std::move(target)),
      content_(std::move(content)),
      folder_(ServeFolder(std::move(tree_folder))),
      server_([this, pause_at](const HttpTestRequest& request) {
        HttpTestResponse response = Serve(request);
        if (request.target == target_ && !IsProbe(request)) {
          // Applies to a whole-file request of the target too, since only the target and the probe
          // are checked.
          response.pause_at_body_byte = pause_at;
          response.pause_ms = kStallMs;
        }
        return response;
      }) {}

void StallingRangeServer::Release() {
  // Later requests of the target are served by Serve alone, without a pause.
  server_.SetHandler([this](const HttpTestRequest& request) { return Serve(request); });
}

HttpTestResponse StallingRangeServer::Serve(const HttpTestRequest& request) const {
  // The big file from memory: reading it from disk for every range would be most of the test.
  return request.target == target_ ? ContentResponse(content_, request) : folder_(request);
}

size_t StallingRangeServer::RangeRequests(size_t first) const {
  const std::vector<HttpTestRequest> requests = server_.Requests();
  size_t count = 0;
  for (size_t i = first; i < requests.size(); ++i) {
    // A request of the target without a Range header is not counted.
    count += requests[i].target == target_ && !IsProbe(requests[i]) && requests[i].Range().has_value();
  }
  return count;
}

std::vector<TDownloadRange> StallingRangeServer::ResumedRanges(size_t first) const {
  const std::vector<HttpTestRequest> requests = server_.Requests();
  size_t start = SIZE_MAX;
  // The run begins at the connection of the first update.json request at or after first; with
  // none, start stays SIZE_MAX and no range passes below.
  for (size_t i = first; i < requests.size() && start == SIZE_MAX; ++i) {
    if (requests[i].target.ends_with("/update.json")) start = requests[i].connection;
  }
  // Example: for 1000 bytes of content, an open range from 600 becomes 600 to 999.
  const auto end = static_cast<int64_t>(content_.size()) - 1;
  std::vector<TDownloadRange> ranges;
  for (size_t i = first; i < requests.size(); ++i) {
    if (requests[i].target != target_ || requests[i].connection < start || IsProbe(requests[i])) continue;
    if (const std::optional<HttpByteRange> range = requests[i].Range()) ranges.push_back({range->first, range->last.value_or(end)});
  }
  return Joined(std::move(ranges));
}

}  // namespace corvane::test
