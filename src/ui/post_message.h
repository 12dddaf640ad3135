#pragma once

#include <cstdint>
#include <memory>

#include "ui/message.h"

namespace corvane {

// Any thread. Queues the message for the window's loop and returns at once; messages of one sender
// arrive in the order it posted them. False when the window does not exist (any more); the payload
// is freed then.
bool PostMessage(WindowHandle window, uint32_t message, MessageParam wparam, MessageParam lparam,
                 std::unique_ptr<MessagePayload> payload = nullptr);

}  // namespace corvane
