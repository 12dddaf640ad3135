#include "platform/stop_signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <mutex>

namespace corvane {
namespace {

struct ControlState {
  std::function<void()> on_signal;
  std::atomic<int> received{0};
};

std::mutex g_mutex;
ControlState* g_state = nullptr;

// The system calls the console control handler on a thread of its own.
BOOL WINAPI OnControl(DWORD event) {
  const int signal_number = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
  const std::lock_guard lock(g_mutex);
  if (!g_state) return FALSE;
  // The first request stops the work; later ones only wait for that.
  if (g_state->received.exchange(signal_number) == 0 && g_state->on_signal) g_state->on_signal();
  return TRUE;
}

}  // namespace

struct StopSignals::Watcher : ControlState {};

StopSignals::StopSignals(std::function<void()> on_signal) : watcher_(std::make_unique<Watcher>()) {
  watcher_->on_signal = std::move(on_signal);
  {
    const std::lock_guard lock(g_mutex);
    g_state = watcher_.get();
  }
  ::SetConsoleCtrlHandler(&OnControl, TRUE);
}

StopSignals::~StopSignals() {
  ::SetConsoleCtrlHandler(&OnControl, FALSE);
  const std::lock_guard lock(g_mutex);
  g_state = nullptr;
}

int StopSignals::Received() const { return watcher_->received.load(); }

}  // namespace corvane
