/*
 * Guards a deque of posted messages with a mutex. Push wakes the loop's waiter only after
 * releasing the lock, so the woken thread does not block on it.
 */
#include "ui/message_queue.h"

#include <utility>

namespace corvane {

void MessageQueue::Push(Message message) {
  {
    const std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
  }
  waiter_.Wake();
}

std::optional<Message> MessageQueue::Pop() {
  const std::lock_guard lock(mutex_);
  if (messages_.empty()) return std::nullopt;
  Message front = std::move(messages_.front());
  messages_.pop_front();
  return front;
}

size_t MessageQueue::Size() const {
  const std::lock_guard lock(mutex_);
  return messages_.size();
}

std::deque<Message> MessageQueue::TakeMessagesOf(WindowHandle window) {
  std::deque<Message> taken;
  const std::lock_guard lock(mutex_);
  std::deque<Message> kept;
  for (Message& message : messages_) {
    (message.window == window ? taken : kept).push_back(std::move(message));
  }
  messages_.swap(kept);
  return taken;
}

std::deque<Message> MessageQueue::TakeAll() {
  const std::lock_guard lock(mutex_);
  // Leaves the queue empty and hands every message to the caller; dropping the result frees them
  // and their payloads.
  return std::exchange(messages_, {});
}

}  // namespace corvane
