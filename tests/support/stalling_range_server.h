#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/byte_ranges.h"
#include "support/http_test_server.h"

namespace corvane::test {

// The downloader's first request asks for byte 0 only.
bool IsProbe(const HttpTestRequest& request);

// Serves a published update tree, one of its files from memory; every range of that file but the
// probe stalls after pause_at bytes of its body until Release, so that a run can be stopped in
// the middle of the file and the next run shown to fetch only what is missing.
class StallingRangeServer {
public:
  StallingRangeServer(std::string tree_folder, std::string target, std::string content, size_t pause_at);

  HttpTestServer& Server() { return server_; }
  std::string Url() const { return server_.Url("/"); }
  // From now on everything is served whole.
  void Release();
  // Range requests of the target, the probe left out, from request number first on.
  size_t RangeRequests(size_t first = 0) const;
  // The target's ranges (an open range: to the end of the content) asked for by the run whose
  // first manifest request is recorded at or after request number first, joined: a range taken
  // over from another is asked for while the other's request still covers it. A stopped run may
  // have requests recorded after that; they came on connections accepted before the new run's
  // first one (connections are numbered in the order they were made) and do not count.
  std::vector<TDownloadRange> ResumedRanges(size_t first) const;
  // Their size.
  int64_t ResumedRangeBytes(size_t first) const { return TotalSize(ResumedRanges(first)); }

private:
  HttpTestResponse Serve(const HttpTestRequest& request) const;

  std::string target_;
  std::string content_;
  HttpTestServer::Handler folder_;
  HttpTestServer server_;
};

}  // namespace corvane::test
