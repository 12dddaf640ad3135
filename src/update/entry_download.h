#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "net/http/http_download.h"
#include "update/update_thread.h"

namespace corvane {

// One entry's download of a fetching pass, among others in flight. Its events run on the
// download's threads; everything else belongs to the run's thread.
struct TUpdateThread::EntryDownload {
  size_t index = 0;       // in the pass's pending list
  uint64_t sequence = 0;  // in the order the run started downloads
  int64_t size = 0;
  int connections = 0;    // what it counts against the budget
  std::string url;
  std::string local;      // the downloaded file's path, for telling two entries of one file apart
  OrderedLog::Group group = 0;
  std::atomic<uint8_t> state{0};     // 0 running, 1 failed, 2 completed
  std::atomic<int64_t> received{0};  // what it added to the bytes in flight
  std::unique_ptr<THttpDownload> download;  // last: its events use everything above
};

}  // namespace corvane
