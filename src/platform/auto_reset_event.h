#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace corvane {

// An event that lets one waiter through per signal and then closes again by itself. A signal
// that comes while nobody waits stays until the next wait takes it.
class AutoResetEvent {
public:
  void Set() {
    {
      const std::lock_guard lock(mutex_);
      signalled_ = true;
    }
    changed_.notify_one();
  }

  // Closes the event: a signal that nobody has taken is dropped.
  void Reset() {
    const std::lock_guard lock(mutex_);
    signalled_ = false;
  }

  // True when the event was signalled within timeout_ms; it is closed again afterwards.
  bool Wait(uint32_t timeout_ms) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return signalled_; })) return false;
    signalled_ = false;
    return true;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool signalled_ = false;
};

}  // namespace corvane
