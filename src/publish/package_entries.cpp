#include "publish/package_entries.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace corvane {
namespace {

// The items of one archive, compressed by workers in index order and taken by the writer in the
// same order. A worker waits while the files compressed ahead of the writing hold
// kPreparedAheadBytes, unless its item is the writer's next: that one always proceeds, so the
// writing never waits for a worker that waits for it.
class SideBySide {
public:
  SideBySide(ZipWriter& writer, const std::vector<PackageItem>& items)
      : writer_(writer), items_(items), slots_(items.size()) {}

  void Work() {
    std::unique_lock lock(mutex_);
    while (!stop_ && next_ < items_.size()) {
      const size_t i = next_++;
      const PackageItem& item = items_[i];
      if (item.size <= kPreparedEntryLimit) {
        changed_.wait(lock, [&] { return stop_ || i == written_ || ahead_ + item.size <= kPreparedAheadBytes; });
        if (stop_) return;
        ahead_ += item.size;
        lock.unlock();
        // A file that grew past the limit since it was found, or cannot be read, is left to the
        // writer, whose AddFile tells.
        std::optional<ZipWriter::PreparedEntry> entry = writer_.Prepare(item.path, item.name, item.method, kPreparedEntryLimit);
        lock.lock();
        ahead_ -= item.size;
        if (entry) ahead_ += entry->data.capacity();
        slots_[i].entry = std::move(entry);
      }
      slots_[i].ready = true;
      changed_.notify_all();
    }
  }

  size_t Write(const std::function<void(size_t index)>& added) {
    for (size_t i = 0; i < items_.size(); ++i) {
      std::optional<ZipWriter::PreparedEntry> entry;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return slots_[i].ready; });
        entry = std::move(slots_[i].entry);
      }
      const PackageItem& item = items_[i];
      const bool ok = entry ? writer_.AddPrepared(*entry) : writer_.AddFile(item.path, item.name, item.method);
      {
        const std::lock_guard lock(mutex_);
        written_ = i + 1;
        if (entry) ahead_ -= entry->data.capacity();
      }
      changed_.notify_all();
      if (!ok) return i;
      added(i);
    }
    return items_.size();
  }

  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
  }

private:
  struct Slot {
    bool ready = false;
    std::optional<ZipWriter::PreparedEntry> entry;  // none: the writer adds the file itself
  };

  ZipWriter& writer_;
  const std::vector<PackageItem>& items_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  size_t next_ = 0;     // the next item a worker takes
  size_t written_ = 0;  // items in the archive
  uint64_t ahead_ = 0;  // bytes compressed, or being compressed, ahead of the writing
  bool stop_ = false;
};

}  // namespace

size_t AddSideBySide(ZipWriter& writer, const std::vector<PackageItem>& items, unsigned workers,
                     const std::function<void(size_t index)>& added) {
  SideBySide work(writer, items);
  std::vector<std::jthread> threads;
  for (unsigned w = 0; w < std::max(workers, 1u) && w < items.size(); ++w) threads.emplace_back([&work] { work.Work(); });
  const size_t done = work.Write(added);
  work.Stop();
  return done;
}

}  // namespace corvane
