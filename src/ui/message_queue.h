#pragma once

#include <deque>
#include <mutex>
#include <optional>

#include "ui/loop_waiter.h"
#include "ui/message.h"

namespace corvane {

// The posted messages of one loop, first in first out. Push from any thread; the rest from the
// loop's thread.
class MessageQueue {
public:
  explicit MessageQueue(LoopWaiter& waiter) : waiter_(waiter) {}
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  void Push(Message message);
  std::optional<Message> Pop();
  size_t Size() const;
  // Takes out every message for that window, keeping the others in order.
  std::deque<Message> TakeMessagesOf(WindowHandle window);
  std::deque<Message> TakeAll();

private:
  LoopWaiter& waiter_;
  mutable std::mutex mutex_;
  std::deque<Message> messages_;
};

}  // namespace corvane
