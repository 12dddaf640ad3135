// The passes over the pending entries of a fetching run.
#include <algorithm>
#include <utility>

#include "net/http/download_chunk.h"
#include "platform/clock.h"
#include "platform/ini_document.h"
#include "ui/message.h"
#include "update/entry_download.h"
#include "update/entry_finisher.h"
#include "update/update_thread.h"

namespace corvane {
namespace {

// Downloaded entries that may wait for their unpacking and digest.
constexpr size_t kEntriesWaitingToFinish = 32;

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

bool SameLocalFile(const std::string& a, const std::string& b) { return SameTextAscii(a, b); }

}  // namespace

int EntryConnectionCost(int64_t size) {
  const int slots = ConnectionsFor(size);
  int ranges = 1;
  for (int64_t piece = size; ranges < 2 * slots && piece / 2 >= TDownLoadChunk::kSmallestHalf; piece /= 2) ranges *= 2;
  return std::min(ranges, slots);
}

// Up to three passes, each from the last pending entry to the first; an entry that fails stays
// for the next pass.
void TUpdateThread::FetchPasses(std::vector<TLocalFileInfo>& pending) {
  for (int pass = 0; pass < kFetchPasses && !pending.empty(); ++pass) {
    RemoveFetched(pending, FetchPass(pending));
    if (StopRequested()) return;
    // What failed is fetched again after a look for what its attempt left, wherever it is.
    swept_clean_.clear();
  }
}

// The unpacking and digest of the entries downloaded run on a thread beside the downloads, so
// the network and the disk are busy together. They are all settled before the pass returns, so
// nothing outlives the run. Returns the indices of the entries fetched, in ascending order.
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
        PostTotalProgress(DoneBytes() + in_flight_bytes_.load(), check_.AllBytes());
        return ok;
      },
      kEntriesWaitingToFinish);
  if (update_now_ == 1) {
    DownloadPass(pending, groups, finisher);
  } else {
    for (int32_t k = n - 1; k >= 0 && !StopRequested(); --k) fetched.push_back(static_cast<size_t>(k));
  }
  const std::vector<size_t> finished = finisher.Settle();
  fetched.insert(fetched.end(), finished.begin(), finished.end());
  std::sort(fetched.begin(), fetched.end());
  return fetched;
}

// Starts the downloads from the last pending entry to the first, several at once within the
// connection budget, and hands each one that completes to the finisher. On a stop, the downloads
// in flight end as failed; each records what it still lacks for the next run.
void TUpdateThread::DownloadPass(const std::vector<TLocalFileInfo>& pending, std::vector<OrderedLog::Group>& groups,
                                 EntryFinisher& finisher) {
  const int32_t n = static_cast<int32_t>(pending.size());
  std::vector<std::unique_ptr<EntryDownload>> in_flight;
  int connections = 0;
  pass_start_.store(SystemTickClock().Now());
  pass_bytes_.store(0);
  const auto collides = [&](const std::string& local) {
    return std::any_of(in_flight.begin(), in_flight.end(), [&](const auto& d) { return SameLocalFile(d->local, local); });
  };
  int32_t k = n - 1;
  for (;;) {
    while (k >= 0 && !StopRequested()) {
      const auto index = static_cast<size_t>(k);
      const int cost = EntryConnectionCost(pending[index].Stamp);
      if (!in_flight.empty() &&
          (connections + cost > kConnectionsPerServer || collides(EntryLocalPath(pending[index])))) {
        break;
      }
      groups[index] = log_.Open();
      if (in_flight.empty()) item_owner_.store(next_sequence_);
      in_flight.push_back(StartEntryDownload(pending[index], index, n - k, n, groups[index]));
      connections += cost;
      --k;
    }
    downloading_.store(!in_flight.empty());
    if (in_flight.empty() || StopRequested()) break;
    for (const std::unique_ptr<EntryDownload>& d : in_flight) d->download->CheckTimeouts();
    download_ended_.Wait(kDownloadPollMs);
    std::vector<size_t> completed;
    for (auto it = in_flight.begin(); it != in_flight.end();) {
      EntryDownload& d = **it;
      if (d.state.load() == 0) {
        ++it;
        continue;
      }
      connections -= d.connections;
      if (EndEntryDownload(d)) {
        completed.push_back(d.index);
      } else {
        log_.Close(d.group);
      }
      it = in_flight.erase(it);
    }
    // The item bar follows the oldest download still in flight; without one, the finisher shows
    // its work.
    if (!in_flight.empty()) item_owner_.store(in_flight.front()->sequence);
    downloading_.store(!in_flight.empty());
    for (const size_t index : completed) finisher.Add(index);
  }
  for (const std::unique_ptr<EntryDownload>& d : in_flight) {
    EndEntryDownload(*d);
    log_.Close(d->group);
  }
  downloading_.store(false);
}

}  // namespace corvane
