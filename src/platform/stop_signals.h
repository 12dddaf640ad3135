#pragma once

#include <functional>
#include <memory>

namespace corvane {

// Turns the requests to stop that a terminal or the system sends a command-line program (Ctrl-C
// and SIGTERM; the console's control events on Windows) into a call of on_signal on a thread of
// its own, instead of ending the process, so that work can be stopped in order. Create it before
// any thread that must not take the signals.
class StopSignals {
public:
  explicit StopSignals(std::function<void()> on_signal);
  // Gives the requests back their usual effect.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The request received as a signal number (SIGINT 2 for Ctrl-C, SIGTERM 15 for an end
  // request), 0 for none.
  int Received() const;

private:
  struct Watcher;
  std::unique_ptr<Watcher> watcher_;
};

}  // namespace corvane
