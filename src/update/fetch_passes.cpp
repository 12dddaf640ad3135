// The passes over the pending entries of a fetching run.
#include <algorithm>
#include <utility>

#include "ui/message.h"
#include "update/entry_finisher.h"
#include "update/update_thread.h"

namespace corvane {
namespace {

// Downloaded entries that may wait for their unpacking and digest.
constexpr size_t kEntriesWaitingToFinish = 16;

// Keeps the entries whose indices (ascending) are not in fetched, in their order, in one sweep:
// erasing them one by one would cost a large installation's first pass quadratic time.
void RemoveFetched(std::vector<TLocalFileInfo>& pending, const std::vector<size_t>& fetched) {
  size_t kept = 0;
  auto next = fetched.begin();
  for (size_t k = 0; k < pending.size(); ++k) {
    if (next != fetched.end() && *next == k) {
      ++next;
      continue;
    }
    if (kept != k) pending[kept] = std::move(pending[k]);
    ++kept;
  }
  pending.resize(kept);
}

}  // namespace

// Up to three passes, each from the last pending entry to the first; an entry that fails stays
// for the next pass.
void TUpdateThread::FetchPasses(std::vector<TLocalFileInfo>& pending) {
  for (int pass = 0; pass < kFetchPasses && !pending.empty(); ++pass) {
    RemoveFetched(pending, FetchPass(pending));
    if (StopRequested()) return;
  }
}

// Downloads stay one at a time, but the unpacking and digest of the entries downloaded run on
// a thread beside the next downloads, so the network and the disk are busy together. They are
// all settled before the pass returns, so nothing outlives the run. Returns the indices of the
// entries fetched, in ascending order.
std::vector<size_t> TUpdateThread::FetchPass(const std::vector<TLocalFileInfo>& pending) {
  const int32_t n = static_cast<int32_t>(pending.size());
  std::vector<size_t> fetched;
  std::vector<OrderedLog::Group> groups(pending.size());
  EntryFinisher finisher(
      [&](size_t index) {
        // Closed however the finish ends, so later entries' lines are not held back.
        struct CloseGroup {
          OrderedLog& log;
          OrderedLog::Group group;
          ~CloseGroup() { log.Close(group); }
        } close{log_, groups[index]};
        const bool ok = FinishEntry(pending[index], groups[index]);
        finishing_bytes_.fetch_sub(pending[index].Stamp);
        PostTotalProgress(DoneBytes(), check_.AllBytes());
        return ok;
      },
      kEntriesWaitingToFinish);
  for (int32_t k = n - 1; k >= 0; --k) {
    if (StopRequested()) break;
    const auto index = static_cast<size_t>(k);
    if (update_now_ != 1) {
      fetched.push_back(index);
    } else {
      groups[index] = log_.Open();
      if (DownloadEntry(pending[index], n - k, n, groups[index])) {
        finishing_bytes_.fetch_add(pending[index].Stamp);
        finisher.Add(index);
      } else {
        log_.Close(groups[index]);
      }
    }
  }
  const std::vector<size_t> finished = finisher.Settle();
  fetched.insert(fetched.end(), finished.begin(), finished.end());
  std::sort(fetched.begin(), fetched.end());
  return fetched;
}

}  // namespace corvane
