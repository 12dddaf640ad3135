#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/clock.h"
#include "ui/loop_waiter.h"
#include "ui/message.h"
#include "ui/message_queue.h"
#include "ui/timer_table.h"

namespace corvane {

// The message loop of one thread: delivers the messages posted to its windows and their timer
// messages (WM_TIMER) to each window's handler. Everything but RequestQuit belongs to the thread
// that runs the loop. Windows (ui/window.h) must go before their loop.
class MessageLoop {
public:
  // clock: the ticks that timers and WaitMessage time-outs are measured in (a FakeClock in tests).
  explicit MessageLoop(std::unique_ptr<LoopWaiter> waiter, const TickClock& clock = MsTicksClock());
  ~MessageLoop();
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // Delivers messages and timers until a quit is requested, then consumes the request.
  void Run();
  // Delivers the messages queued now, then the timers due now, each timer at most once, so a
  // stream of posts cannot starve the timers. Stops early when a quit is requested. Returns the
  // number delivered.
  size_t PumpPending();
  // Waits at most timeout_ms (by the loop's clock) until a message is queued, a timer is due or a
  // quit is requested. True when one of those is the case.
  bool WaitMessage(uint32_t timeout_ms);
  // Any thread. Makes the running Run return after the message being handled, or the next Run
  // return at once.
  void RequestQuit();

private:
  friend class Window;

  WindowHandle AddWindow(std::string class_name, MessageHandler handler);
  void RemoveWindow(WindowHandle window);
  bool SetTimer(WindowHandle window, uint32_t timer_id, uint32_t interval_ms);
  bool KillTimer(WindowHandle window, uint32_t timer_id);

  bool HasWork();
  size_t DeliverDueTimers();
  void Deliver(const Message& message);
  std::optional<uint32_t> WaitLimit(std::optional<uint32_t> timeout_ms);

  std::unique_ptr<LoopWaiter> waiter_;
  const TickClock& clock_;
  MessageQueue queue_;
  TimerTable timers_;
  // Shared so that a handler can destroy its own window while it runs.
  std::unordered_map<uint64_t, std::shared_ptr<const MessageHandler>> handlers_;
  std::atomic<bool> quit_requested_{false};
};

}  // namespace corvane
