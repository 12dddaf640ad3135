#pragma once

#include <memory>
#include <vector>

#include "controls/zr_control.h"

namespace corvane {

// Delivers mouse input in window client coordinates to the controls, in control coordinates:
// the control under the pointer is the last created one that is visible, enabled and contains
// the point (hidden and disabled controls let the mouse through); it is told when the pointer
// enters and leaves it. While a button is held the control that was pressed captures the
// mouse: moves and releases go to it wherever the pointer is. A click is a left press and a left
// release on the same control. Each call returns whether a control took the input.
class MouseRouter {
public:
  explicit MouseRouter(const std::vector<std::unique_ptr<TZrControl>>& controls) : controls_(controls) {}
  MouseRouter(const MouseRouter&) = delete;
  MouseRouter& operator=(const MouseRouter&) = delete;

  bool Move(int x, int y);
  bool Press(MouseButton button, int x, int y);
  bool Release(MouseButton button, int x, int y);
  // The pointer has left the window.
  bool Leave();

  TZrControl* ControlAt(int x, int y) const;

private:
  void TrackPointer(TZrControl* under);
  bool AnyButtonHeld() const { return left_held_ || right_held_; }
  void SetHeld(MouseButton button, bool held);

  const std::vector<std::unique_ptr<TZrControl>>& controls_;
  TZrControl* hovered_ = nullptr;
  TZrControl* captured_ = nullptr;
  TZrControl* left_pressed_ = nullptr;
  bool left_held_ = false;
  bool right_held_ = false;
};

}  // namespace corvane
