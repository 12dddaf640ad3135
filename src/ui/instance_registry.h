#pragma once

#include <cstdint>
#include <string_view>

#include "ui/message.h"

namespace corvane {

// How a second start of the launcher finds the running one by its window class name and wakes it.
// The class name is the only key: nothing else guards against a second instance.
class InstanceRegistry {
public:
  virtual ~InstanceRegistry() = default;

  // A window of that class (names compared without regard to ASCII case), or a null handle.
  virtual WindowHandle FindWindowOfClass(std::string_view class_name) const = 0;
  // Posts a message without payload to a window that FindWindowOfClass returned, which may belong
  // to another process. False when that window is gone.
  virtual bool PostToWindow(WindowHandle window, uint32_t message, MessageParam wparam,
                            MessageParam lparam) const = 0;
};

}  // namespace corvane
