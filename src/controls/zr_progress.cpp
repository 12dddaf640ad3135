/*
 * Implements the progress bar. The setters keep 0 <= min < max and min <= position <= max by
 * rejecting any value that breaks them, pulling the position along when a bound passes it. Without
 * a step picture nothing at all is drawn. Otherwise PaintToGraphics draws the filled part, then
 * the border picture at its own size from the top left corner, then the caption and percentage
 * converted to wide text and centred over the bounds. The three glyph setters share LoadGlyph.
 */
#include "controls/zr_progress.h"

#include <utility>

#include "controls/glyph_file.h"
#include "controls/progress_text.h"
#include "controls/round_half_even.h"
#include "platform/codepage.h"

namespace corvane {

TZrProgress::TZrProgress() = default;

void TZrProgress::SetPosition(int64_t position) {
  // Dropped, not clamped: with a range of 0 to 100, SetPosition(150) leaves the position
  // unchanged.
  if (position == position_ || position < min_ || position > max_) return;
  position_ = position;
  Repaint();
}

void TZrProgress::SetMin(int64_t min) {
  if (min == min_ || min < 0 || min >= max_) return;
  min_ = min;
  // With position 5, SetMin(10) moves the position to 10.
  if (position_ < min_) position_ = min_;
  Repaint();
}

void TZrProgress::SetMax(int64_t max) {
  if (max == max_ || max <= min_) return;
  max_ = max;
  if (position_ > max_) position_ = max_;
  Repaint();
}

void TZrProgress::LoadGlyph(std::string_view name, std::string& stored_name, std::unique_ptr<Image>& slot) {
  // The name is stored only once a picture is found, so a name that failed can be tried again.
  if (name == stored_name) return;
  std::unique_ptr<Image> image = LoadGlyphFile(name);
  if (!image) return;
  stored_name = name;
  slot = std::move(image);
}

void TZrProgress::SetStepGlyph(std::string_view name) { LoadGlyph(name, step_glyph_, step_image_); }
void TZrProgress::SetBorderGlyph(std::string_view name) { LoadGlyph(name, border_glyph_, border_image_); }
void TZrProgress::SetBkgGlyph(std::string_view name) { LoadGlyph(name, bkg_glyph_, background_image_); }

void TZrProgress::PaintToGraphics(Canvas& canvas) {
  if (!Visible() || !step_image_) return;
  DrawStep(canvas);
  if (border_image_) {
    const auto width = static_cast<float>(border_image_->Width());
    const auto height = static_cast<float>(border_image_->Height());
    canvas.DrawImage(*border_image_, RectF{static_cast<float>(Left()), static_cast<float>(Top()), width, height},
                     RectF{0, 0, width, height}, WrapMode::kTileFlipXY);
  }
  // The percentage counts from zero, not from min: position 20 of max 100 gives 20.00% whatever
  // min is.
  DrawControlText(canvas, AnsiToWide(ProgressText(Caption(), position_, max_)),
                  BoundsRect(),
                  TextAlign::kCenter, TextAlign::kCenter, false);
}

// The step picture repeated along the filled part at its own scale, every other copy mirrored:
// the source is as wide as the filled length and wraps.
void TZrProgress::DrawStep(Canvas& canvas) const {
  // max_ stays positive under the invariants. Position 37 of max 100 on a bar 200 wide gives fill
  // 74, drawn from Left + 1 with a width of 72, from a source 74 wide.
  const double fill = static_cast<double>(position_) / static_cast<double>(max_) * Width();
  // Two pixels or less leave no room inside the one-pixel inset.
  if (fill <= 2) return;
  const auto step_height = static_cast<float>(step_image_->Height());
  // The destination is as tall as the step picture, not the bar. The source is wider than the
  // picture, so the reflecting wrap repeats the picture.
  canvas.DrawImage(*step_image_,
                   RectF{static_cast<float>(Left() + 1), static_cast<float>(Top() + 1), static_cast<float>(fill - 2),
                         step_height},
                   RectF{0, 0, static_cast<float>(RoundHalfEven(fill)), step_height}, WrapMode::kTileFlipXY);
}

}  // namespace corvane
