/*
 * Runs one thread's message loop. Posts reach the MessageQueue through the WindowTable, and timers
 * live in a TimerTable. The LoopWaiter sleeps until a push, a RequestQuit or the next timer's due
 * time. Run alternates PumpPending with that wait. Handlers are kept by window id, and any
 * exception a handler throws is logged to stderr and swallowed. Window calls SetTimer and
 * KillTimer directly, and it calls AddWindow and RemoveWindow; RemoveWindow takes out the window's
 * queued messages and timers together with its handler.
 */
#include "ui/message_loop.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "ui/messages.h"
#include "ui/window_table.h"

namespace corvane {
namespace {

void LogHandlerFailure(const Message& message, const char* what) {
  std::fprintf(stderr, "corvane: handler of message 0x%X for window %llu failed: %s\n", message.message,
               static_cast<unsigned long long>(message.window.Id()), what);
}

}  // namespace

MessageLoop::MessageLoop(std::unique_ptr<LoopWaiter> waiter, const TickClock& clock)
    : waiter_(std::move(waiter)), clock_(clock), queue_(*waiter_) {}

MessageLoop::~MessageLoop() {
  // Windows should be gone already; if not, no post may reach this queue any more.
  for (const auto& [id, handler] : handlers_) WindowTable::Instance().Remove(WindowHandle(id));
  // Drops the messages still queued, freeing their payloads.
  queue_.TakeAll();
}

void MessageLoop::Run() {
  while (!quit_requested_.load()) {
    PumpPending();
    if (quit_requested_.load()) break;
    // Sleeps until a post or wake, or until the next timer is due; with no timers the wait has no
    // limit.
    waiter_->Wait(WaitLimit(std::nullopt));
  }
  // Consuming the request lets a later Run work again. A RequestQuit made while no Run is active
  // makes the next Run skip its loop and return at once.
  quit_requested_.store(false);
}

size_t MessageLoop::PumpPending() {
  size_t delivered = 0;
  // Delivers only the messages queued at the start, so handlers that post more cannot hold off the
  // timers. For example, with 3 queued and a handler posting 2, 3 are delivered now and 2 wait for
  // the next pump.
  for (size_t queued = queue_.Size(); queued > 0 && !quit_requested_.load(); --queued) {
    std::optional<Message> message = queue_.Pop();
    if (!message) break;
    Deliver(*message);
    ++delivered;
  }
  return delivered + DeliverDueTimers();
}

size_t MessageLoop::DeliverDueTimers() {
  size_t delivered = 0;
  for (const TimerTable::DueTimer& timer : timers_.TakeDue(clock_.Now())) {
    if (quit_requested_.load()) break;
    // An earlier handler of this round may have killed it.
    if (!timers_.StillSet(timer)) continue;
    Deliver(Message{timer.window, WM_TIMER, timer.timer_id, 0, nullptr});
    ++delivered;
  }
  return delivered;
}

bool MessageLoop::WaitMessage(uint32_t timeout_ms) {
  const uint32_t start = clock_.Now();
  while (!HasWork()) {
    // Unsigned subtraction keeps elapsed right across a wrap of the tick count.
    const uint32_t elapsed = clock_.Now() - start;
    if (elapsed >= timeout_ms) return false;
    waiter_->Wait(WaitLimit(timeout_ms - elapsed));
  }
  return true;
}

void MessageLoop::RequestQuit() {
  quit_requested_.store(true);
  waiter_->Wake();
}

bool MessageLoop::HasWork() {
  // A due timer counts as work because MsUntilNextDue gives 0 then; an empty table gives no value,
  // which does not compare equal to 0.
  return quit_requested_.load() || queue_.Size() > 0 || timers_.MsUntilNextDue(clock_.Now()) == 0u;
}

std::optional<uint32_t> MessageLoop::WaitLimit(std::optional<uint32_t> timeout_ms) {
  const std::optional<uint32_t> next_timer = timers_.MsUntilNextDue(clock_.Now());
  if (!next_timer) return timeout_ms;
  if (!timeout_ms) return next_timer;
  // The shorter limit wins, e.g. a 50 ms time-out with a timer due in 20 ms waits 20 ms.
  return std::min(*next_timer, *timeout_ms);
}

void MessageLoop::Deliver(const Message& message) {
  const auto it = handlers_.find(message.window.Id());
  if (it == handlers_.end()) return;
  // Copying the shared pointer keeps the handler alive even if it removes its own window, and with
  // it the map entry, while it runs.
  const std::shared_ptr<const MessageHandler> handler = it->second;
  try {
    (*handler)(message);
  } catch (const std::exception& error) {
    LogHandlerFailure(message, error.what());
  } catch (...) {
    LogHandlerFailure(message, "unknown exception");
  }
}

WindowHandle MessageLoop::AddWindow(std::string class_name, MessageHandler handler) {
  const WindowHandle window = WindowTable::Instance().Add(std::move(class_name), queue_);
  handlers_.emplace(window.Id(), std::make_shared<const MessageHandler>(std::move(handler)));
  return window;
}

void MessageLoop::RemoveWindow(WindowHandle window) {
  // Taking the window out of the table first stops new posts from reaching it before its queued
  // messages are purged.
  WindowTable::Instance().Remove(window);
  // Undelivered messages go with the window; their payloads are freed here.
  queue_.TakeMessagesOf(window);
  timers_.KillAllOf(window);
  handlers_.erase(window.Id());
}

bool MessageLoop::SetTimer(WindowHandle window, uint32_t timer_id, uint32_t interval_ms) {
  // Only windows registered with this loop can get timers; an unknown or removed window gets
  // false.
  if (!handlers_.contains(window.Id())) return false;
  timers_.Set(window, timer_id, interval_ms, clock_.Now());
  return true;
}

bool MessageLoop::KillTimer(WindowHandle window, uint32_t timer_id) {
  return timers_.Kill(window, timer_id);
}

}  // namespace corvane
