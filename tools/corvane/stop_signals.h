#pragma once

#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

namespace corvane::tool {

// Turns SIGINT and SIGTERM into a call of on_signal on a thread of its own, instead of ending the
// process, so that work can be stopped in order. Create it before any thread that must not take
// the signals: they are blocked in the creating thread and in every thread it starts later.
class StopSignals {
public:
  explicit StopSignals(std::function<void()> on_signal);
  // Unblocks the signals again; one that came after the watcher ended then has its usual effect.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signal received, 0 for none.
  int Received() const { return received_.load(); }

private:
  void Watch(const std::stop_token& stop);

  std::function<void()> on_signal_;
  sigset_t watched_{};
  sigset_t previous_{};
  std::atomic<int> received_{0};
  std::jthread watcher_;  // last: it uses everything above
};

}  // namespace corvane::tool
