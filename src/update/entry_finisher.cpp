/*
 * Runs one worker thread that takes entry indices from a bounded queue and calls finish_ on each
 * in turn, in the order they were added. Add, Settle and the destructor share the mutex and
 * condition variable with the worker; busy_ marks an index that has left the queue but is not yet
 * finished.
 */
#include "update/entry_finisher.h"

#include <utility>

namespace corvane {

EntryFinisher::EntryFinisher(std::function<bool(size_t)> finish, size_t capacity)
    : finish_(std::move(finish)), capacity_(capacity), thread_(&EntryFinisher::Run, this) {}

EntryFinisher::~EntryFinisher() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void EntryFinisher::Add(size_t index) {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.size() < capacity_; });
    waiting_.push_back(index);
  }
  changed_.notify_all();
}

std::vector<size_t> EntryFinisher::Settle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return waiting_.empty() && !busy_; });
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  return std::exchange(succeeded_, {});
}

void EntryFinisher::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
    // When closing, the worker returns only after the queue is empty, so the destructor waits for
    // every index already added.
    if (waiting_.empty()) return;
    const size_t index = waiting_.front();
    waiting_.pop_front();
    busy_ = true;
    lock.unlock();
    changed_.notify_all();  // room for one more
    bool ok = false;
    std::exception_ptr error;
    try {
      ok = finish_(index);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    busy_ = false;
    if (ok) succeeded_.push_back(index);
    // Only the first error is kept; later errors are dropped.
    if (error && !error_) error_ = error;
    changed_.notify_all();
  }
}

}  // namespace corvane
