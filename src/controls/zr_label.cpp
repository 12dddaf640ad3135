/*
 * Draws the wide text over the whole bounds, left-aligned and vertically centred. An empty text
 * draws nothing, and only a different text repaints.
 */
#include "controls/zr_label.h"

namespace corvane {

TZrLabel::TZrLabel() = default;

void TZrLabel::SetWideText(std::u16string_view text) {
  if (text == wide_text_) return;
  wide_text_ = text;
  Repaint();
}

void TZrLabel::PaintToGraphics(Canvas& canvas) {
  if (!Visible() || wide_text_.empty()) return;
  DrawControlText(canvas, wide_text_,
                  BoundsRect(),
                  TextAlign::kNear, TextAlign::kCenter, false);
}

}  // namespace corvane
