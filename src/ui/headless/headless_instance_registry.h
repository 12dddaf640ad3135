#pragma once

#include "ui/instance_registry.h"

namespace corvane {

// Finds the windows of this process only. Reaching a launcher that runs in another process is
// the job of a GUI back end's registry; without a display there is no second instance to wake.
class HeadlessInstanceRegistry final : public InstanceRegistry {
public:
  WindowHandle FindWindowOfClass(std::string_view class_name) const override;
  bool PostToWindow(WindowHandle window, uint32_t message, MessageParam wparam,
                    MessageParam lparam) const override;
};

}  // namespace corvane
