#pragma once

#include <memory>
#include <string_view>

#include "ui/message_loop.h"
#include "ui/window_system.h"

namespace corvane {

// Opens the X display for GTK (on Wayland through XWayland, since the window class and the
// shapes are X's), once per process. False when there is no display; nothing of this back end
// may be used then.
bool OpenGtkDisplay();

// The window system on a display, with GTK 3: each screen window is an undecorated top-level
// window whose X class is the class name. With a compositing manager it shows the face with its
// per-pixel alpha; without one it is cut to the face's opaque part. Either way clicks on fully
// transparent pixels go to what is below. Needs OpenGtkDisplay and a loop whose waiter is a
// GtkWaiter, on the thread that opened the display.
class GtkWindowSystem final : public WindowSystem {
public:
  explicit GtkWindowSystem(MessageLoop& loop) : loop_(loop) {}

  PixelSize ScreenSize() const override;
  std::unique_ptr<ScreenWindow> CreateScreenWindow(WindowHandle input_target, std::string_view class_name,
                                                   std::string_view title) override;
  MessageBoxAnswer ShowMessageBox(std::string_view text, std::string_view caption,
                                  MessageBoxIcon icon) override;
  void EndApplication() override { loop_.RequestQuit(); }

private:
  MessageLoop& loop_;
};

}  // namespace corvane
