#include "corvane/stop_signals.h"

#include <pthread.h>

#include <ctime>

namespace corvane::tool {
namespace {

// How often the watcher looks whether it should end.
constexpr long kWatchStepNs = 100'000'000;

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
  watcher_.join();
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void StopSignals::Watch(const std::stop_token& stop) {
  const timespec step{0, kWatchStepNs};
  while (!stop.stop_requested()) {
    const int signal_number = sigtimedwait(&watched_, nullptr, &step);
    if (signal_number <= 0) continue;
    // The first signal stops the work; later ones only wait for that.
    if (received_.exchange(signal_number) == 0 && on_signal_) on_signal_();
  }
}

}  // namespace corvane::tool
