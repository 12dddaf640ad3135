/*
 * Implements the image-drawn button and its check-box variant. GetDrawState picks one of four
 * picture slots from the enabled, pressed, pointer and checked flags. PaintToGraphics stretches
 * that slot's picture over the bounds, then draws the badge and the centred wide text on top. The
 * mouse overrides first fire the base events, then update down_ or hover_ and ask for a recompose.
 * State pictures come either one at a time from SetStateImage or from a glyph strip cut into four
 * frames.
 */
#include "controls/zr_button.h"

#include <utility>

#include "controls/glyph_file.h"

namespace corvane {

TZrButton::TZrButton() = default;

// Disabled wins over pressed, and pressed wins over hover. A disabled button held under the
// pointer still draws slot 3.
int TZrButton::GetDrawState() const {
  if (!Enabled()) return kDisabled;
  if (down_) return kDown;
  if (hover_) return kActive;
  return kNormal;
}

// Hover is ignored here. Being checked or held draws the down slot.
int TZrCheckBox::GetDrawState() const {
  if (!Enabled()) return kDisabled;
  if (Checked() || Down()) return kDown;
  return kNormal;
}

void TZrButton::PaintToGraphics(Canvas& canvas) {
  if (!Visible()) return;
  canvas.SetInterpolation(Interpolation::kNearestNeighbour);
  int state = GetDrawState();
  // An empty slot falls back to kNormal. If that slot is empty too, only the text is drawn. The
  // fallback also drops the press offset of the text below.
  if (!state_images_[static_cast<size_t>(state)]) state = kNormal;
  const Image* picture = state_images_[static_cast<size_t>(state)].get();
  const RectF bounds = BoundsRect();
  if (picture != nullptr) {
    // The source is the whole picture, so it is stretched to the bounds.
    canvas.DrawImage(*picture, bounds,
                     RectF{0, 0, static_cast<float>(picture->Width()), static_cast<float>(picture->Height())});
    // The badge is drawn only over a drawn picture, at its own size, with its right edge on the
    // bounds' right edge. With bounds x 10, width 60 and a 16 pixel badge, it is drawn at x 54.
    if (badge_ != nullptr) {
      canvas.DrawImage(*badge_, bounds.x + bounds.width - static_cast<float>(badge_->Width()), bounds.y);
    }
  }
  if (wide_text_.empty()) return;
  RectF layout = bounds;
  // Text sits one pixel lower. In the down state it moves one more pixel right and down.
  layout.y += 1;
  if (state == kDown) {
    layout.x += 1;
    layout.y += 1;
  }
  DrawControlText(canvas, wide_text_, layout, TextAlign::kCenter, TextAlign::kCenter, Font().bold);
}

// Repaints only on a change and fires no event, unlike MouseEnter and MouseLeave.
void TZrButton::SetHover(bool hover) {
  if (hover == hover_) return;
  hover_ = hover;
  Repaint();
}

void TZrButton::SetChecked(bool checked) {
  checked_ = checked;
  Repaint();
}

void TZrButton::SetWideText(std::u16string_view text) {
  if (text == wide_text_) return;
  wide_text_ = text;
  Repaint();
}

void TZrButton::SetStateImage(int index, std::unique_ptr<Image> image) {
  // An out-of-range index drops the given picture, because the parameter still owns it when the
  // function returns.
  if (index < 0 || index >= kStateCount) return;
  state_images_[static_cast<size_t>(index)] = std::move(image);
}

const Image* TZrButton::StateImage(int index) const {
  if (index < 0 || index >= kStateCount) return nullptr;
  return state_images_[static_cast<size_t>(index)].get();
}

void TZrButton::ReleaseStateImages() {
  for (std::unique_ptr<Image>& image : state_images_) image.reset();
}

void TZrButton::SetButtonGlyph(std::string_view name) {
  // The name is stored before loading. A name that finds no file is kept, so setting it again does
  // nothing.
  if (name == button_glyph_) return;
  button_glyph_ = name;
  const std::unique_ptr<Image> strip = LoadGlyphFile(name);
  if (!strip) return;
  // The strip is always cut left to right.
  SplitGlyphStrip(*strip, true);
  Repaint();
}

void TZrButton::SplitGlyphStrip(const Image& strip, bool horizontal) {
  // Old pictures are released first, so a strip too small to cut leaves every slot empty.
  ReleaseStateImages();
  // Integer division: a strip 243 wide gives frames 60 wide, and its last 3 columns are unused.
  const int frame_width = horizontal ? strip.Width() / kStateCount : strip.Width();
  const int frame_height = horizontal ? strip.Height() : strip.Height() / kStateCount;
  if (frame_width == 0 || frame_height == 0) return;
  for (int i = 0; i < kStateCount; ++i) {
    const int x = horizontal ? i * frame_width : 0;
    const int y = horizontal ? 0 : i * frame_height;
    state_images_[static_cast<size_t>(i)] = strip.CopyArea(x, y, frame_width, frame_height);
  }
}

void TZrButton::MouseDown(MouseButton button, int x, int y) {
  // The base call comes first, so OnMouseDown still sees the old Down state. Only the left button
  // changes it.
  TZrControl::MouseDown(button, x, y);
  if (button != MouseButton::kLeft) return;
  down_ = true;
  Repaint();
}

void TZrButton::MouseUp(MouseButton button, int x, int y) {
  TZrControl::MouseUp(button, x, y);
  if (button != MouseButton::kLeft) return;
  down_ = false;
  Repaint();
}

void TZrButton::Click() {
  // Toggled before OnClick, so the handler reads the new value. No repaint is requested here.
  checked_ = !checked_;
  TZrControl::Click();
}

void TZrButton::MouseEnter() {
  // Repaints even when hover_ was already true.
  TZrControl::MouseEnter();
  hover_ = true;
  Repaint();
}

void TZrButton::MouseLeave() {
  TZrControl::MouseLeave();
  hover_ = false;
  Repaint();
}

}  // namespace corvane
