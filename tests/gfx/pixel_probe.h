#pragma once

#include <cstdint>
#include <optional>

#include "gfx/canvas.h"
#include "gfx/image.h"

namespace corvane::test {

// The smallest rectangle holding every pixel with alpha above zero, in whole pixels.
struct InkBox {
  int left = 0;
  int top = 0;
  int right = 0;   // one past the last column
  int bottom = 0;  // one past the last row
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};
std::optional<InkBox> InkOf(const Image& image);

// Whether any pixel outside the rectangle has alpha above zero.
bool InkOutside(const Image& image, int left, int top, int width, int height);

// An image of one opaque colour.
std::unique_ptr<Image> FilledImage(int width, int height, uint32_t argb);

inline uint8_t Alpha(uint32_t pixel) { return static_cast<uint8_t>(pixel >> 24); }

}  // namespace corvane::test
