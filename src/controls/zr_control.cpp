/*
 * Implements the base control's geometry, visibility, enabled flag, caption and font. Each setter
 * returns early on an unchanged value and otherwise asks for a recompose. RequestRecompose posts
 * only while the control is visible, and only when AttachTo has given it a host whose window
 * exists. The mouse and click entry points only call the matching event when one is set.
 * DrawControlText builds its text style from the stored font on every call.
 */
#include "controls/zr_control.h"

#include "controls/control_host.h"

namespace corvane {

TZrControl::TZrControl() = default;
TZrControl::~TZrControl() = default;

// Reached only through ControlHost, a friend. The host is referenced, not owned, and attaching
// asks for no recompose.
void TZrControl::AttachTo(ControlHost& host, uint32_t id) {
  host_ = &host;
  id_ = id;
}

bool TZrControl::HasParentWindow() const { return host_ != nullptr && host_->Window(); }

void TZrControl::RequestRecompose() {
  if (visible_) PostRecompose();
}

// Skips the visibility check, which lets SetVisible clear away a control that has just been
// hidden.
void TZrControl::PostRecompose() {
  if (HasParentWindow()) host_->RequestRecompose(id_);
}

void TZrControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // Compared against the old size before the fields change. Resized then runs before the recompose
  // request, so subclasses update their scale first.
  const bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (resized) Resized();
  // A moved control would otherwise show at its old place until something else asks.
  RequestRecompose();
}

bool TZrControl::Contains(int x, int y) const {
  // Half-open: with left 10 and width 60, x 69 is inside and x 70 is outside.
  return x >= left_ && y >= top_ && x - left_ < width_ && y - top_ < height_;
}

RectF TZrControl::BoundsRect() const {
  return RectF{static_cast<float>(left_), static_cast<float>(top_), static_cast<float>(width_),
               static_cast<float>(height_)};
}

void TZrControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // Visible before or after: hiding clears the control away, showing draws it at once.
  PostRecompose();
}

void TZrControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // The disabled look shows at once rather than at the next unrelated composition.
  RequestRecompose();
}

void TZrControl::SetCaption(std::string_view caption) {
  if (caption == caption_) return;
  caption_ = caption;
  // Virtual. The base recomposes, and TZrButton replaces this with nothing.
  CaptionChanged();
}

void TZrControl::CaptionChanged() { RequestRecompose(); }

void TZrControl::SetFont(const ControlFont& font) {
  // Field by field, so a font equal in every field asks for no recompose.
  if (font.face == font_.face && font.size == font_.size && font.color == font_.color &&
      font.bold == font_.bold) {
    return;
  }
  font_ = font;
  RequestRecompose();
}

void TZrControl::SetFontColor(uint32_t color) {
  ControlFont font = font_;
  font.color = color;
  // Goes through SetFont, so setting the same colour again requests nothing.
  SetFont(font);
}

void TZrControl::MouseDown(MouseButton button, int x, int y) {
  if (OnMouseDown) OnMouseDown(*this, button, x, y);
}

void TZrControl::MouseMove(int x, int y) {
  if (OnMouseMove) OnMouseMove(*this, x, y);
}

void TZrControl::MouseUp(MouseButton button, int x, int y) {
  if (OnMouseUp) OnMouseUp(*this, button, x, y);
}

void TZrControl::Click() {
  if (OnClick) OnClick(*this);
}

void TZrControl::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(*this);
}

void TZrControl::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(*this);
}

void TZrControl::DrawControlText(Canvas& canvas, std::u16string_view text, RectF layout,
                                 TextAlign horizontal, TextAlign vertical, bool bold) const {
  // The bold argument, not font_.bold, decides the weight. Face, size and colour come from font_.
  const TextStyle style{FontSpec{font_.face, font_.size, bold}, ArgbFromFontColor(font_.color),
                        horizontal, vertical};
  canvas.DrawText(text, layout, style);
}

}  // namespace corvane
