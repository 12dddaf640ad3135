/*
 * Converts font sizes and font colours from the system's conventions into what the canvas draws
 * with.
 */
#include <cstdint>
#include <cstdlib>

#include "gfx/canvas.h"

namespace corvane {

int FontPixelHeight(int point_size) {
  // MulDiv(size, 96, 72): rounded to the nearest, halves away from zero.
  const int64_t product = static_cast<int64_t>(point_size) * 96;
  // Example: 9 points gives 864, and (864 + 36) / 72 = 12 pixels. -9 gives -12.
  const int64_t magnitude = (std::llabs(product) + 36) / 72;
  return static_cast<int>(product < 0 ? -magnitude : magnitude);
}

uint32_t ArgbFromFontColor(uint32_t color) {
  const uint32_t red = color & 0xFF;
  const uint32_t green = (color >> 8) & 0xFF;
  const uint32_t blue = (color >> 16) & 0xFF;
  // Red moves from the low byte to bits 16–23 and blue the other way: 0x000000FF gives 0xFFFF0000.
  return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

}  // namespace corvane
