#pragma once

#include <cstdint>
#include <vector>

#include "ui/window_system.h"

namespace corvane {

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The part of a face whose alpha is at least min_alpha, as one rectangle per run of such pixels
// in each row, rows top to bottom and runs left to right (the banded order region builders take).
std::vector<PixelRect> FaceRegion(const FaceView& face, uint8_t min_alpha);

// A copy of the face's colours without the alpha premultiplied into them, for a screen that cannot
// blend: there the edge pixels that stay inside the shape keep their colour instead of darkening.
std::vector<uint32_t> UnpremultipliedFace(const FaceView& face);

}  // namespace corvane
