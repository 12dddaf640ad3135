#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/window_handle.h"

namespace corvane {

// Message parameters are 32-bit on every platform.
using MessageParam = uint32_t;

// Counts kept as 64-bit numbers are posted as their low 32 bits.
template <std::integral T>
constexpr MessageParam Low32Param(T value) {
  return static_cast<MessageParam>(value);
}

// An object that travels with a posted message and belongs to it: it is freed together with the
// message, whether the message was delivered or dropped (window gone, loop destroyed).
class MessagePayload {
public:
  virtual ~MessagePayload() = default;
};

struct Message {
  WindowHandle window;
  uint32_t message = 0;
  MessageParam wparam = 0;
  MessageParam lparam = 0;
  std::unique_ptr<MessagePayload> payload;
};

// Receives the messages of one window on its loop's thread. The payload is freed after the
// handler returns.
using MessageHandler = std::function<void(const Message&)>;

}  // namespace corvane
