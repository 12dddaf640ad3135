/*
 * Implements the vertical scroll bar. The constructor installs its own handlers on the base mouse
 * events, and these route to the Bar* methods. Geometry rests on pixels_per_unit_: the track
 * height (Height minus two arrow heights) divided by Max. It is recomputed when Max, PageSize, the
 * top arrow picture or the size changes. The thumb's offset and length are Position and PageSize
 * times that scale. The hover states index the per-part picture arrays that PaintToGraphics draws.
 * SetPosition is the one place that changes Position and fires OnChanged.
 */
#include "controls/zr_scrollbar.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "controls/round_half_even.h"

namespace corvane {

TZrScrollbar::TZrScrollbar() {
  // With these defaults the track is 100 - 2 × 15 = 70 pixels, so the scale is 70 / 100 = 0.7.
  SetBounds(0, 0, 20, 100);
  RecomputePixelsPerUnit();
  // The button and x are ignored, so every mouse button steps, pages and drags alike.
  OnMouseDown = [this](TZrControl&, MouseButton, int, int y) { BarMouseDown(y); };
  OnMouseMove = [this](TZrControl&, int, int y) { BarMouseMove(y); };
  OnMouseUp = [this](TZrControl&, MouseButton, int, int) { BarMouseUp(); };
  OnMouseLeave = [this](TZrControl&) { BarMouseLeave(); };
}

void TZrScrollbar::SetPosition(int64_t value) {
  // A page larger than the range would otherwise give a negative upper bound.
  const int64_t last = std::max(0, max_ - page_size_);
  // The result lies in 0 .. last, which fits an int. With Max 100 and PageSize 10, SetPosition(95)
  // gives 90.
  const auto clamped = static_cast<int>(std::clamp<int64_t>(value, 0, last));
  if (clamped == position_) return;
  position_ = clamped;
  // OnChanged runs before the repaint request and already reads the new Position.
  if (OnChanged) OnChanged(*this);
  Repaint();
}

void TZrScrollbar::SetMax(int max) {
  if (max <= 0) return;
  // Position is not clamped again here. It is clamped the next time SetPosition runs.
  max_ = max;
  RecomputePixelsPerUnit();
}

void TZrScrollbar::SetPageSize(int page_size) {
  if (page_size <= 0) return;
  // Capped against the Max of this moment. A later SetMax does not revisit it.
  page_size_ = std::min(page_size, max_);
  RecomputePixelsPerUnit();
}

void TZrScrollbar::RecomputePixelsPerUnit() {
  if (max_ <= 0) return;
  // When the arrows are taller than half the bar, the track is negative and HasThumb becomes
  // false.
  const double track = static_cast<double>(Height()) - 2.0 * arrow_height_;
  pixels_per_unit_ = static_cast<float>(track / max_);
}

int TZrScrollbar::ThumbOffset() const {
  // Rounded half to even: position 45 × 0.7 = 31.5 gives 32, and PageSize 10 gives a length of 7.
  return static_cast<int>(RoundHalfEven(position_ * static_cast<double>(pixels_per_unit_)));
}

int TZrScrollbar::ThumbLength() const {
  return static_cast<int>(RoundHalfEven(page_size_ * static_cast<double>(pixels_per_unit_)));
}

void TZrScrollbar::Store(ImageSet& set, int state, std::unique_ptr<Image> image) {
  if (state < 0 || state >= kStateCount) return;
  set[static_cast<size_t>(state)] = std::move(image);
}

void TZrScrollbar::SetBackgroundImage(std::unique_ptr<Image> image) { background_image_ = std::move(image); }

void TZrScrollbar::SetTopArrowImage(int state, std::unique_ptr<Image> image) {
  if (state < 0 || state >= kStateCount) return;
  // The latest non-empty picture of any state sets the height. Passing no picture keeps the
  // current height.
  if (image) arrow_height_ = image->Height();
  Store(top_arrow_images_, state, std::move(image));
  RecomputePixelsPerUnit();
}

void TZrScrollbar::SetBottomArrowImage(int state, std::unique_ptr<Image> image) {
  // The bottom arrow's picture does not change arrow_height_. InBottomArrow also uses the top
  // arrow's height.
  Store(bottom_arrow_images_, state, std::move(image));
}

void TZrScrollbar::SetThumbImage(int state, std::unique_ptr<Image> image) {
  Store(thumb_images_, state, std::move(image));
}

void TZrScrollbar::BarMouseDown(int y) {
  // Arrows are tested first, then the track above and below the thumb. With the defaults at
  // Position 0, the thumb covers y 15 to 22: y 20 starts a drag and y 30 pages down to 10.
  if (InTopArrow(y)) {
    SetPosition(int64_t{position_} - 1);
  } else if (InBottomArrow(y)) {
    SetPosition(int64_t{position_} + 1);
  } else if (!HasThumb()) {
    return;
  } else if (y < arrow_height_ + ThumbOffset()) {
    SetPosition(int64_t{position_} - page_size_);
  } else if (y > arrow_height_ + ThumbOffset() + ThumbLength()) {
    SetPosition(int64_t{position_} + page_size_);
  } else {
    dragging_ = true;
    // The drag works in steps, measured from the y of the last step.
    drag_anchor_ = y;
  }
}

void TZrScrollbar::BarMouseMove(int y) {
  if (!dragging_) {
    HitTest(y);
    return;
  }
  const double moved = static_cast<double>(y) - drag_anchor_;
  // Moves of no more than one unit's worth of pixels are ignored, and the anchor stays put, so
  // small moves add up. At a scale of 0.7, a 1 pixel move gives round(1.43) = 1 unit.
  if (std::abs(moved) <= pixels_per_unit_) return;
  // Bounded so that a tiny PixelsPerUnit cannot overflow the conversion; SetPosition clamps.
  const double units = std::clamp(RoundHalfEven(moved / pixels_per_unit_), -1e15, 1e15);
  SetPosition(int64_t{position_} + static_cast<int64_t>(units));
  // The anchor moves even when SetPosition clamped at an end.
  drag_anchor_ = y;
}

// Leaving the bar does not clear dragging_; only a mouse up does.
void TZrScrollbar::BarMouseUp() { dragging_ = false; }

void TZrScrollbar::BarMouseLeave() {
  // All three parts go back to normal, and the repaint is requested unconditionally.
  top_arrow_state_ = 0;
  bottom_arrow_state_ = 0;
  thumb_state_ = 0;
  Repaint();
}

void TZrScrollbar::HitTest(int y) {
  // The old states are kept so that a repaint is asked for only when one changes.
  const uint8_t top_before = top_arrow_state_;
  const uint8_t bottom_before = bottom_arrow_state_;
  const uint8_t thumb_before = thumb_state_;
  top_arrow_state_ = 0;
  bottom_arrow_state_ = 0;
  thumb_state_ = 0;
  if (InTopArrow(y)) {
    top_arrow_state_ = 1;
  } else if (InBottomArrow(y)) {
    bottom_arrow_state_ = 1;
  } else if (HasThumb() && y > arrow_height_ + ThumbOffset() && y <= arrow_height_ + ThumbOffset() + ThumbLength()) {
    thumb_state_ = 1;
  }
  if (top_arrow_state_ != top_before || bottom_arrow_state_ != bottom_before || thumb_state_ != thumb_before) {
    Repaint();
  }
}

void TZrScrollbar::PaintToGraphics(Canvas& canvas) {
  if (!Visible()) return;
  const auto left = static_cast<float>(Left());
  const auto top = static_cast<float>(Top());
  if (background_image_) {
    const auto width = static_cast<float>(background_image_->Width());
    // Drawn at the picture's own width and stretched to the bar's height.
    canvas.DrawImage(*background_image_, RectF{left, top, width, static_cast<float>(Height())},
                     RectF{0, 0, width, static_cast<float>(background_image_->Height())});
  }
  // The arrows are drawn at their own size, one pixel in from the left. The bottom arrow is drawn
  // last, so it covers the thumb where they overlap.
  if (const Image* arrow = top_arrow_images_[top_arrow_state_].get()) canvas.DrawImage(*arrow, left + 1, top);
  if (HasThumb()) DrawThumb(canvas);
  if (const Image* arrow = bottom_arrow_images_[bottom_arrow_state_].get()) {
    canvas.DrawImage(*arrow, left + 1, top + static_cast<float>(Height() - arrow->Height()));
  }
}

// A thumb picture taller than the thumb shows its middle band at its own scale; a shorter one
// is stretched to the thumb's length.
void TZrScrollbar::DrawThumb(Canvas& canvas) const {
  const Image* thumb = thumb_images_[thumb_state_].get();
  if (thumb == nullptr) return;
  const auto width = static_cast<float>(thumb->Width());
  const auto height = static_cast<float>(thumb->Height());
  // These are the unrounded offset and length, while the hit tests use the rounded ones.
  const float length = static_cast<float>(page_size_) * pixels_per_unit_;
  const RectF destination{static_cast<float>(Left() + 1),
                          static_cast<float>(Top() + arrow_height_) + static_cast<float>(position_) * pixels_per_unit_,
                          width, length};
  // A picture 20 tall on a thumb 7 long shows source rows 6.5 to 13.5 at 1:1. A shorter picture is
  // stretched whole. The thumb is drawn at the picture's own width.
  const RectF source = height > length ? RectF{0, (height - length) / 2, width, length} : RectF{0, 0, width, height};
  canvas.DrawImage(*thumb, destination, source);
}

}  // namespace corvane
