#pragma once

#include <memory>

#include "controls/zr_control.h"
#include "gfx/image.h"

namespace corvane {

// One picture scaled to the bounds with nearest-neighbour sampling; disabled draws as usual.
class TZrPicture : public TZrControl {
public:
  // 60 × 20, no picture.
  TZrPicture();

  void PaintToGraphics(Canvas& canvas) override;

  // The picture owns it from then on; a picture it held before is released. No repaint request.
  void SetImage(std::unique_ptr<Image> image);
  const Image* GetImage() const { return image_.get(); }

private:
  std::unique_ptr<Image> image_;
};

}  // namespace corvane
