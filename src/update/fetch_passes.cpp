// The passes over the pending entries of a fetching run.
#include <future>
#include <system_error>

#include "update/update_thread.h"

namespace corvane {

// Up to three passes, each from the last pending entry to the first; an entry that fails stays
// for the next pass.
void TUpdateThread::FetchPasses(std::vector<TLocalFileInfo>& pending) {
  for (int pass = 0; pass < kFetchPasses && !pending.empty(); ++pass) {
    std::vector<bool> fetched(pending.size(), false);
    FetchPass(pending, fetched);
    for (size_t k = pending.size(); k-- > 0;) {
      if (fetched[k]) pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(k));
    }
    if (StopRequested()) return;
  }
}

// Downloads stay one at a time, but an entry's unpacking and digest run beside the next entry's
// download, so the network and the disk are busy together. At most one entry is being finished;
// it is always settled before the pass returns, so nothing outlives the run.
void TUpdateThread::FetchPass(const std::vector<TLocalFileInfo>& pending, std::vector<bool>& fetched) {
  const int32_t n = static_cast<int32_t>(pending.size());
  std::future<bool> finishing;
  size_t finishing_index = 0;
  const auto settle = [&] {
    if (finishing.valid()) fetched[finishing_index] = finishing.get();
  };
  for (int32_t k = n - 1; k >= 0; --k) {
    if (StopRequested()) break;
    const auto index = static_cast<size_t>(k);
    if (update_now_ != 1) {
      fetched[index] = true;
      continue;
    }
    if (!DownloadEntry(pending[index], n - k, n)) continue;
    settle();
    try {
      finishing = std::async(std::launch::async, [this, &entry = pending[index]] { return FinishEntry(entry); });
      finishing_index = index;
    } catch (const std::system_error&) {
      fetched[index] = FinishEntry(pending[index]);  // no thread to spare: finish it here
    }
  }
  settle();
}

}  // namespace corvane
