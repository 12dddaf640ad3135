#include "platform/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <thread>

namespace corvane {
namespace {

// How often the watcher looks whether it should end, should its wake-up go astray.
constexpr long kWatchStepNs = 100'000'000;

bool IsOwnWakeUp(const siginfo_t& info) { return info.si_code == SI_QUEUE && info.si_pid == getpid(); }

}  // namespace

// SIGINT and SIGTERM are blocked in the creating thread, and so in every thread it starts later,
// and taken by a thread of their own.
struct StopSignals::Watcher {
  explicit Watcher(std::function<void()> on_signal) : on_signal_(std::move(on_signal)) {
    sigemptyset(&watched_);
    sigaddset(&watched_, SIGINT);
    sigaddset(&watched_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &watched_, &previous_);
    thread_ = std::jthread([this](const std::stop_token& stop) { Watch(stop); });
  }

  // Unblocks the signals again; one that came after the watcher ended then has its usual effect.
  ~Watcher() {
    thread_.request_stop();
    // Wakes the watcher at once instead of after its step; the signal goes to that thread only.
    pthread_sigqueue(thread_.native_handle(), SIGTERM, sigval{});
    thread_.join();
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

  void Watch(const std::stop_token& stop) {
    const timespec step{0, kWatchStepNs};
    while (!stop.stop_requested()) {
      siginfo_t info{};
      const int signal_number = sigtimedwait(&watched_, &info, &step);
      if (signal_number <= 0 || IsOwnWakeUp(info)) continue;
      // The first signal stops the work; later ones only wait for that.
      if (received_.exchange(signal_number) == 0 && on_signal_) on_signal_();
    }
  }

  std::function<void()> on_signal_;
  sigset_t watched_{};
  sigset_t previous_{};
  std::atomic<int> received_{0};
  std::jthread thread_;  // last: it uses everything above
};

StopSignals::StopSignals(std::function<void()> on_signal)
    : watcher_(std::make_unique<Watcher>(std::move(on_signal))) {}

StopSignals::~StopSignals() = default;

int StopSignals::Received() const { return watcher_->received_.load(); }

}  // namespace corvane
