#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "controls/mouse_router.h"
#include "controls/zr_control.h"
#include "gfx/canvas.h"
#include "ui/message.h"
#include "ui/window_handle.h"

namespace corvane {

// The skinned controls of one window: it owns them in creation order, draws them in that order
// (later ones over earlier ones), routes the window's mouse messages to them and forwards their
// recompose requests to the window. Controls are never removed: they live as long as the host.
// UI thread only.
class ControlHost {
public:
  // window: where WM_RECOMPOSE goes; a null handle makes controls without a parent window.
  explicit ControlHost(WindowHandle window);
  ~ControlHost();
  ControlHost(const ControlHost&) = delete;
  ControlHost& operator=(const ControlHost&) = delete;

  template <class Control>
  Control& Create() {
    auto control = std::make_unique<Control>();
    Control& created = *control;
    Adopt(std::move(control));
    return created;
  }

  WindowHandle Window() const { return window_; }
  const std::vector<std::unique_ptr<TZrControl>>& Controls() const { return controls_; }
  TZrControl* ControlById(uint32_t id) const;

  // Every control in creation order; hidden ones draw nothing.
  void PaintControls(Canvas& canvas) const;

  // WM_MOUSEMOVE, WM_LBUTTONDOWN/UP, WM_RBUTTONDOWN/UP and WM_MOUSELEAVE. True when a control
  // took the message; false when it was none of those or the pointer is over no control that
  // takes the mouse, so the window's own face is under it.
  bool HandleMouseMessage(const Message& message);

  // Posts WM_RECOMPOSE (wParam the control's id) unless one posted earlier is still waiting:
  // requests made before the window handles it are answered by that one composition.
  void RequestRecompose(uint32_t control_id);
  // The window calls this when WM_RECOMPOSE reaches it, before it composes, so that a change
  // made from then on asks again.
  void RecomposeHandled() { recompose_pending_ = false; }
  bool RecomposePending() const { return recompose_pending_; }

private:
  void Adopt(std::unique_ptr<TZrControl> control);

  const WindowHandle window_;
  bool recompose_pending_ = false;
  // After the fields above: the controls go before the host state they point to.
  std::vector<std::unique_ptr<TZrControl>> controls_;
  MouseRouter router_;
};

}  // namespace corvane
