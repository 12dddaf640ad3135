#pragma once

#include <cstdint>
#include <string>

#include "ui/message.h"
#include "ui/message_loop.h"

namespace corvane {

// A window of a message loop, for as long as this object lives: it has a handle that any thread
// can post to, a handler that receives its messages on the loop's thread, and timers. Destroying
// it drops its undelivered messages (freeing their payloads) and kills its timers; posts to its
// handle fail from then on. Create, use and destroy it on the loop's thread.
class Window {
public:
  // class_name: the name a second process finds the window by (see ui/instance_registry.h).
  Window(MessageLoop& loop, std::string class_name, MessageHandler handler);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  WindowHandle Handle() const { return handle_; }

  // Delivers WM_TIMER with wParam timer_id every interval_ms; setting a running timer restarts it.
  bool SetTimer(uint32_t timer_id, uint32_t interval_ms);
  // False when no such timer runs. A WM_TIMER that was due is not delivered after this.
  bool KillTimer(uint32_t timer_id);

private:
  MessageLoop& loop_;
  WindowHandle handle_;
};

}  // namespace corvane
