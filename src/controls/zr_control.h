#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "gfx/canvas.h"

namespace corvane {

class ControlHost;

enum class MouseButton { kLeft, kRight };

class TZrControl;
using NotifyEvent = std::function<void(TZrControl& sender)>;
// x and y in the control's own coordinates (0, 0 at its top left corner).
using MouseEvent = std::function<void(TZrControl& sender, MouseButton button, int x, int y)>;
using MouseMoveEvent = std::function<void(TZrControl& sender, int x, int y)>;

// The framework's default text colour, the system-colour code of window text. The colour rule
// does not resolve it: it draws as ARGB (255, 8, 0, 0).
inline constexpr uint32_t kClWindowText = 0x80000008;

struct ControlFont {
  std::string face = "宋体";  // UTF-8, as the drawing layer takes face names
  int size = 9;                // points
  uint32_t color = kClWindowText;  // 0x00BBGGRR
  bool bold = false;
};

// The common base of the skinned controls: a light-weight control without a window of its own
// that draws itself only when its host composes the window's face, and that asks the host for
// a new composition whenever its look changes. UI thread only.
class TZrControl {
public:
  TZrControl();
  virtual ~TZrControl();
  TZrControl(const TZrControl&) = delete;
  TZrControl& operator=(const TZrControl&) = delete;

  // Draws the control at its bounds in the window's client coordinates; nothing when hidden.
  virtual void PaintToGraphics(Canvas& canvas) = 0;

  // Asks the parent window for a composition: posted only when there is a parent window and
  // the control is visible.
  void RequestRecompose();

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
  void SetTop(int top) { SetBounds(left_, top, width_, height_); }
  void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
  void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
  bool Contains(int x, int y) const;

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // 8-bit text (code page 936).
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view caption);

  const ControlFont& Font() const { return font_; }
  void SetFont(const ControlFont& font);
  void SetFontColor(uint32_t color);

  // The parent window's number for this control (the wParam of its recompose requests); 0 for a
  // control without a host.
  uint32_t Id() const { return id_; }
  bool HasParentWindow() const;

  NotifyEvent OnClick;
  MouseEvent OnMouseDown;
  MouseMoveEvent OnMouseMove;
  MouseEvent OnMouseUp;
  NotifyEvent OnMouseEnter;
  NotifyEvent OnMouseLeave;

  // Input from the host, in control coordinates. Each fires its event; subclasses add their
  // reaction.
  virtual void MouseDown(MouseButton button, int x, int y);
  virtual void MouseMove(int x, int y);
  virtual void MouseUp(MouseButton button, int x, int y);
  virtual void Click();
  virtual void MouseEnter();
  virtual void MouseLeave();

protected:
  // Every setter that changes the look calls this.
  void Repaint() { RequestRecompose(); }
  virtual void CaptionChanged();
  virtual void Resized() {}

  // (Left, Top, Width, Height) in the window's client coordinates.
  RectF BoundsRect() const;

  // One line of text with the control's font (the colour rule and the font rule), no wrap,
  // cut with an ellipsis inside the layout rectangle.
  void DrawControlText(Canvas& canvas, std::u16string_view text, RectF layout, TextAlign horizontal,
                       TextAlign vertical, bool bold) const;

private:
  friend class ControlHost;
  void AttachTo(ControlHost& host, uint32_t id);
  void PostRecompose();

  ControlHost* host_ = nullptr;
  uint32_t id_ = 0;
  int left_ = 0;
  int top_ = 0;
  int width_ = 60;  // subclasses with a size of their own set it
  int height_ = 20;
  bool visible_ = true;
  bool enabled_ = true;
  std::string caption_;
  ControlFont font_;
};

}  // namespace corvane
