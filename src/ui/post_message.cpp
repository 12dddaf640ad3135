/*
 * Wraps the arguments, payload included, in one Message and hands it to the process-wide
 * WindowTable, which queues it for the window's loop.
 */
#include "ui/post_message.h"

#include <utility>

#include "ui/window_table.h"

namespace corvane {

bool PostMessage(WindowHandle window, uint32_t message, MessageParam wparam, MessageParam lparam,
                 std::unique_ptr<MessagePayload> payload) {
  Message posted{window, message, wparam, lparam, std::move(payload)};
  return WindowTable::Instance().Post(posted);
}

}  // namespace corvane
