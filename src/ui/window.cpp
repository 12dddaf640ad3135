/*
 * Ties a Window's registration to its lifetime: construction adds it to the loop, destruction
 * removes it, and the timer calls forward the kept handle.
 */
#include "ui/window.h"

#include <utility>

namespace corvane {

Window::Window(MessageLoop& loop, std::string class_name, MessageHandler handler)
    : loop_(loop), handle_(loop.AddWindow(std::move(class_name), std::move(handler))) {}

Window::~Window() { loop_.RemoveWindow(handle_); }

bool Window::SetTimer(uint32_t timer_id, uint32_t interval_ms) {
  return loop_.SetTimer(handle_, timer_id, interval_ms);
}

bool Window::KillTimer(uint32_t timer_id) { return loop_.KillTimer(handle_, timer_id); }

}  // namespace corvane
