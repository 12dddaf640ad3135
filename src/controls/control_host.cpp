/*
 * Owns a window's controls, numbers them from 1 in creation order, and passes mouse messages to a
 * MouseRouter that reads the same vector.
 */
#include "controls/control_host.h"

#include "ui/messages.h"
#include "ui/post_message.h"

namespace corvane {

ControlHost::ControlHost(WindowHandle window) : window_(window), router_(controls_) {}

ControlHost::~ControlHost() = default;

void ControlHost::Adopt(std::unique_ptr<TZrControl> control) {
  // A control's id is its position plus one, so ControlById can index directly and 0 never names a
  // control.
  control->AttachTo(*this, static_cast<uint32_t>(controls_.size()) + 1);
  controls_.push_back(std::move(control));
}

TZrControl* ControlHost::ControlById(uint32_t id) const {
  if (id == 0 || id > controls_.size()) return nullptr;
  return controls_[id - 1].get();
}

void ControlHost::PaintControls(Canvas& canvas) const {
  for (const std::unique_ptr<TZrControl>& control : controls_) control->PaintToGraphics(canvas);
}

bool ControlHost::HandleMouseMessage(const Message& message) {
  // Coordinates are unpacked for every message, though WM_MOUSELEAVE does not use them.
  const int x = PointXFromParam(message.lparam);
  const int y = PointYFromParam(message.lparam);
  switch (message.message) {
    case WM_MOUSEMOVE: return router_.Move(x, y);
    case WM_LBUTTONDOWN: return router_.Press(MouseButton::kLeft, x, y);
    case WM_LBUTTONUP: return router_.Release(MouseButton::kLeft, x, y);
    case WM_RBUTTONDOWN: return router_.Press(MouseButton::kRight, x, y);
    case WM_RBUTTONUP: return router_.Release(MouseButton::kRight, x, y);
    case WM_MOUSELEAVE: return router_.Leave();
    default: return false;
  }
}

void ControlHost::RequestRecompose(uint32_t control_id) {
  if (recompose_pending_ || !window_) return;
  // The flag takes PostMessage's result, so a failed post leaves no request waiting and the next
  // request tries again.
  recompose_pending_ = PostMessage(window_, WM_RECOMPOSE, control_id, 0);
}

}  // namespace corvane
