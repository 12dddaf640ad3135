/*
 * Runs flushes on a detached thread that shares the Shared block with the object through a
 * shared_ptr. Request sets a flag and wakes the thread. The thread clears the flag, flushes
 * without holding the lock, then reports unless abandoned. The reporting flag lets Abandon wait
 * out a report in progress.
 */
#include "net/http/disk_syncer.h"

#include <condition_variable>
#include <mutex>

#include "net/http/thread_park.h"

namespace corvane {

struct TDiskSyncer::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  PositionedFile file;  // the syncer's own handle
  Done done;
  bool requested = false;
  bool reporting = false;
  bool abandoned = false;
  bool running = false;
};

TDiskSyncer::TDiskSyncer(const PositionedFile& file, Done done) : shared_(std::make_shared<Shared>()) {
  shared_->done = std::move(done);
  // When the file cannot be duplicated, running stays false and no thread starts.
  shared_->running = shared_->file.OpenDuplicateOf(file);
  // The thread holds the shared state, so that it may outlive this object.
  if (shared_->running) ParkedThread::Detach([shared = shared_] { Run(shared); });
}

TDiskSyncer::~TDiskSyncer() { Abandon(); }

void TDiskSyncer::Request() {
  std::unique_lock lock(shared_->mutex);
  if (!shared_->running) {
    // The error text is copied under the lock, and done then runs unlocked on the caller's thread.
    const std::string failure = shared_->file.ErrorText();
    lock.unlock();
    shared_->done(failure, false);
    return;
  }
  shared_->requested = true;
  shared_->changed.notify_all();
}

void TDiskSyncer::Abandon() {
  std::unique_lock lock(shared_->mutex);
  shared_->abandoned = true;
  shared_->changed.notify_all();
  shared_->changed.wait(lock, [this] { return !shared_->reporting; });
}

void TDiskSyncer::Run(const std::shared_ptr<Shared>& shared) {
  for (;;) {
    {
      std::unique_lock lock(shared->mutex);
      // Requests are only a flag, so several made before the thread wakes give one flush.
      shared->changed.wait(lock, [&] { return shared->requested || shared->abandoned; });
      if (shared->abandoned) return;
      shared->requested = false;
    }
    bool out_of_space = false;
    const std::string failure = shared->file.SyncData(out_of_space);
    {
      const std::lock_guard lock(shared->mutex);
      // abandoned is checked under the same lock that sets reporting, so no report starts after
      // Abandon returns.
      if (shared->abandoned) return;
      shared->reporting = true;
    }
    shared->done(failure, out_of_space);
    {
      const std::lock_guard lock(shared->mutex);
      shared->reporting = false;
    }
    // Wakes Abandon waiting for reporting to clear.
    shared->changed.notify_all();
  }
}

}  // namespace corvane
