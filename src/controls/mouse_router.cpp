/*
 * Routes mouse events by tracking three pointers into the host's control vector: the hovered
 * control, the one that captures while a button is held, and the one a left press landed on, which
 * decides clicks.
 */
#include "controls/mouse_router.h"

namespace corvane {

TZrControl* MouseRouter::ControlAt(int x, int y) const {
  // Searched from the end, since later controls are drawn over earlier ones.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TZrControl& control = **it;
    if (control.Visible() && control.Enabled() && control.Contains(x, y)) return &control;
  }
  return nullptr;
}

void MouseRouter::TrackPointer(TZrControl* under) {
  if (under == hovered_) return;
  TZrControl* const left = hovered_;
  // The control being left is told before the one being entered.
  hovered_ = under;
  if (left != nullptr) left->MouseLeave();
  if (under != nullptr) under->MouseEnter();
}

void MouseRouter::SetHeld(MouseButton button, bool held) {
  switch (button) {
    case MouseButton::kLeft: left_held_ = held; return;
    case MouseButton::kRight: right_held_ = held; return;
  }
}

bool MouseRouter::Move(int x, int y) {
  TZrControl* const under = ControlAt(x, y);
  TrackPointer(under);
  // While a button is held the pressed control, or no control when the press hit none, has it.
  TZrControl* const target = AnyButtonHeld() ? captured_ : under;
  if (target == nullptr) return false;
  target->MouseMove(x - target->Left(), y - target->Top());
  return true;
}

bool MouseRouter::Press(MouseButton button, int x, int y) {
  TZrControl* const under = ControlAt(x, y);
  TrackPointer(under);
  // A second button pressed meanwhile goes where the first went.
  if (!AnyButtonHeld()) captured_ = under;
  SetHeld(button, true);
  TZrControl* const target = captured_;
  if (button == MouseButton::kLeft) left_pressed_ = target;
  if (target == nullptr) return false;
  target->MouseDown(button, x - target->Left(), y - target->Top());
  return true;
}

bool MouseRouter::Release(MouseButton button, int x, int y) {
  TrackPointer(ControlAt(x, y));
  // Taken before the button is cleared. When no button was held, as after a press outside the
  // window, the release goes to the control under the pointer.
  TZrControl* const target = AnyButtonHeld() ? captured_ : ControlAt(x, y);
  SetHeld(button, false);
  if (!AnyButtonHeld()) captured_ = nullptr;
  TZrControl* const pressed = button == MouseButton::kLeft ? left_pressed_ : nullptr;
  if (button == MouseButton::kLeft) left_pressed_ = nullptr;
  if (target == nullptr) return false;
  target->MouseUp(button, x - target->Left(), y - target->Top());
  // Asked again: the mouse-up handler may have hidden or disabled it.
  if (pressed == target && ControlAt(x, y) == target) target->Click();
  return true;
}

bool MouseRouter::Leave() {
  const bool had_control = hovered_ != nullptr;
  TrackPointer(nullptr);
  return had_control;
}

}  // namespace corvane
