#include "ui/window_table.h"

#include <utility>

#include "platform/ini_document.h"

namespace corvane {

WindowTable& WindowTable::Instance() {
  static WindowTable table;
  return table;
}

WindowHandle WindowTable::Add(std::string class_name, MessageQueue& queue) {
  const std::lock_guard lock(mutex_);
  const uint64_t id = ++last_id_;
  windows_.emplace(id, Entry{std::move(class_name), &queue});
  return WindowHandle(id);
}

void WindowTable::Remove(WindowHandle window) {
  const std::lock_guard lock(mutex_);
  windows_.erase(window.Id());
}

bool WindowTable::Post(Message& message) {
  const std::lock_guard lock(mutex_);
  const auto it = windows_.find(message.window.Id());
  if (it == windows_.end()) return false;
  // Pushing under the table lock means that once Remove has returned no message can reach the
  // window's queue any more.
  it->second.queue->Push(std::move(message));
  return true;
}

WindowHandle WindowTable::FindByClass(std::string_view class_name) const {
  const std::lock_guard lock(mutex_);
  for (const auto& [id, entry] : windows_) {
    if (SameTextAscii(entry.class_name, class_name)) return WindowHandle(id);
  }
  return WindowHandle();
}

}  // namespace corvane
