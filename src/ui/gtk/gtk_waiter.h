#pragma once

#include <atomic>

#include "ui/loop_waiter.h"

using GMainContext = struct _GMainContext;

namespace corvane {

// Waiting on GLib's default main context, which GTK's events come through: each Wait runs turns
// of that context (handling the display's events meanwhile) until Wake or the time-out. A wake
// before the wait is kept, and a wake from another thread interrupts the context's poll.
class GtkWaiter final : public LoopWaiter {
public:
  GtkWaiter();

  void Wait(std::optional<uint32_t> timeout_ms) override;
  void Wake() override;

private:
  GMainContext* context_;
  std::atomic<bool> woken_{false};
};

}  // namespace corvane
