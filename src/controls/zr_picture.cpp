/*
 * Holds one owned picture and stretches all of it over the bounds. A hidden control or one without
 * a picture draws nothing.
 */
#include "controls/zr_picture.h"

#include <utility>

namespace corvane {

TZrPicture::TZrPicture() = default;

void TZrPicture::SetImage(std::unique_ptr<Image> image) { image_ = std::move(image); }

void TZrPicture::PaintToGraphics(Canvas& canvas) {
  if (!Visible()) return;
  // Set before the empty check, and the mode stays on the canvas for later draws.
  canvas.SetInterpolation(Interpolation::kNearestNeighbour);
  if (!image_) return;
  canvas.DrawImage(*image_,
                   BoundsRect(),
                   RectF{0, 0, static_cast<float>(image_->Width()), static_cast<float>(image_->Height())});
}

}  // namespace corvane
