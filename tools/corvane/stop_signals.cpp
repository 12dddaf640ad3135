#include "corvane/stop_signals.h"

#include <pthread.h>

#include <unistd.h>

#include <ctime>

namespace corvane::tool {
namespace {

// How often the watcher looks whether it should end, should its wake-up go astray.
constexpr long kWatchStepNs = 100'000'000;

bool IsOwnWakeUp(const siginfo_t& info) { return info.si_code == SI_QUEUE && info.si_pid == getpid(); }

}  // namespace

StopSignals::StopSignals(std::function<void()> on_signal) : on_signal_(std::move(on_signal)) {
  sigemptyset(&watched_);
  sigaddset(&watched_, SIGINT);
  sigaddset(&watched_, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &watched_, &previous_);
  watcher_ = std::jthread([this](const std::stop_token& stop) { Watch(stop); });
}

StopSignals::~StopSignals() {
  watcher_.request_stop();
  // Wakes the watcher at once instead of after its step; the signal goes to that thread only.
  pthread_sigqueue(watcher_.native_handle(), SIGTERM, sigval{});
  watcher_.join();
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void StopSignals::Watch(const std::stop_token& stop) {
  const timespec step{0, kWatchStepNs};
  while (!stop.stop_requested()) {
    siginfo_t info{};
    const int signal_number = sigtimedwait(&watched_, &info, &step);
    if (signal_number <= 0 || IsOwnWakeUp(info)) continue;
    // The first signal stops the work; later ones only wait for that.
    if (received_.exchange(signal_number) == 0 && on_signal_) on_signal_();
  }
}

}  // namespace corvane::tool
