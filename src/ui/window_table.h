#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "ui/message.h"
#include "ui/message_queue.h"

namespace corvane {

// Every window of the process with its class name and the queue of the loop it belongs to.
// This is what lets any thread post to a handle.
class WindowTable {
public:
  static WindowTable& Instance();

  WindowHandle Add(std::string class_name, MessageQueue& queue);
  void Remove(WindowHandle window);
  // Queues the message for its window. False when the window is not in the table; the message
  // (and its payload) is then freed by the caller's copy going out of scope.
  bool Post(Message& message);
  // The oldest window of that class (ASCII case-insensitive), or a null handle.
  WindowHandle FindByClass(std::string_view class_name) const;

private:
  struct Entry {
    std::string class_name;
    // Valid while the entry exists: a loop removes its windows before its queue goes, and pushes
    // happen under mutex_.
    MessageQueue* queue;
  };

  mutable std::mutex mutex_;
  uint64_t last_id_ = 0;
  std::map<uint64_t, Entry> windows_;
};

}  // namespace corvane
