#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "ui/window_handle.h"

namespace corvane {

struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

struct PixelPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// A window face: premultiplied ARGB32, rows top to bottom, one 0xAARRGGBB word per pixel (the
// layout of gfx's Image), width × height words. Its alpha is the window's shape: fully
// transparent pixels show what is below and let clicks through.
struct FaceView {
  int width = 0;
  int height = 0;
  std::span<const uint32_t> pixels;
};

// The top-level window on the screen that shows one ui::Window's face. It has no frame and no
// drawing of its own. It posts its input to the ui::Window it was created for, as the messages of
// ui/messages.h: the mouse messages in client coordinates, WM_MOVE when its position changed,
// WM_SIZE when it was minimised or restored (by the window logic or by the window system), and
// WM_CLOSE when the window system asks it to close. UI thread only.
class ScreenWindow {
public:
  virtual ~ScreenWindow() = default;

  // Shows the face from now on; the client size becomes the face's. The pixels are copied.
  virtual void PushFace(const FaceView& face) = 0;
  virtual PixelSize ClientSize() const = 0;

  // Top left corner of the client area in screen coordinates.
  virtual PixelPoint Position() const = 0;
  virtual void Move(PixelPoint top_left) = 0;

  // A new screen window is hidden until Show.
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool IsVisible() const = 0;

  virtual void Minimise() = 0;
  virtual void Restore() = 0;
  virtual bool IsMinimised() const = 0;
  // Raises the window above the others and gives it the input focus.
  virtual void Present() = 0;
  virtual void SetShownInTaskbar(bool shown) = 0;

  // Called while the left-button WM_LBUTTONDOWN that the logic did not give to a control is being
  // handled: the window then follows the pointer until the button is released.
  virtual void BeginMoveDrag() = 0;
};

enum class MessageBoxIcon { kError, kWarning };
// How the player dismissed a box: its one button, or the box's own close.
enum class MessageBoxAnswer { kOk, kClosed };

// The window system of the process as the window logic sees it: it names no back-end type, so
// the logic runs unchanged on a display or headless. UI thread only.
class WindowSystem {
public:
  virtual ~WindowSystem() = default;

  virtual PixelSize ScreenSize() const = 0;

  // The screen window for a ui::Window, which gets its input. class_name is the key a second start
  // finds the program by (ui/instance_registry.h); title is the text of the taskbar entry (UTF-8).
  virtual std::unique_ptr<ScreenWindow> CreateScreenWindow(WindowHandle input_target,
                                                           std::string_view class_name,
                                                           std::string_view title) = 0;

  // A modal box without owner window with one OK button; returns when it is dismissed. Texts are
  // 8-bit (code page 936), as the program keeps them.
  virtual MessageBoxAnswer ShowMessageBox(std::string_view text, std::string_view caption,
                                          MessageBoxIcon icon) = 0;

  // Ends the application: the message loop's Run returns after the message being handled.
  virtual void EndApplication() = 0;
};

}  // namespace corvane
