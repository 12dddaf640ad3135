/*
 * Looks windows up in the process-wide WindowTable and posts through the ordinary PostMessage, so
 * only this process's windows can be found or reached.
 */
#include "ui/headless/headless_instance_registry.h"

#include "ui/post_message.h"
#include "ui/window_table.h"

namespace corvane {

WindowHandle HeadlessInstanceRegistry::FindWindowOfClass(std::string_view class_name) const {
  return WindowTable::Instance().FindByClass(class_name);
}

bool HeadlessInstanceRegistry::PostToWindow(WindowHandle window, uint32_t message, MessageParam wparam,
                                            MessageParam lparam) const {
  return PostMessage(window, message, wparam, lparam);
}

}  // namespace corvane
