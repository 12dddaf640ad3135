/*
 * Turns a premultiplied ARGB face into window shapes and straight colours. FaceRegion scans each
 * row for runs of pixels at or above an alpha threshold, and UnpremultipliedFace divides every
 * channel of every pixel by its alpha.
 */
#include "ui/gtk/face_shape.h"

#include <cstddef>

namespace corvane {
namespace {

uint8_t AlphaOf(uint32_t pixel) { return static_cast<uint8_t>(pixel >> 24); }

uint32_t Unpremultiply(uint32_t pixel) {
  const uint32_t alpha = pixel >> 24;
  // Alpha 0 would divide by zero, and at 255 the colours are straight already.
  if (alpha == 0 || alpha == 255) return pixel;
  const auto channel = [&](int shift) {
    const uint32_t value = (pixel >> shift) & 0xFFu;
    // Rounded division: value 64 at alpha 128 gives (16320 + 64) / 128 = 128. A channel above its
    // alpha is clamped to 255.
    const uint32_t straight = (value * 255 + alpha / 2) / alpha;
    return (straight > 255 ? 255u : straight) << shift;
  };
  return (alpha << 24) | channel(16) | channel(8) | channel(0);
}

}  // namespace

std::vector<PixelRect> FaceRegion(const FaceView& face, uint8_t min_alpha) {
  std::vector<PixelRect> runs;
  if (face.width <= 0 || face.height <= 0) return runs;
  const auto width = static_cast<size_t>(face.width);
  // A buffer shorter than width × height gives an empty region instead of reading past its end.
  if (face.pixels.size() < width * static_cast<size_t>(face.height)) return runs;
  for (int y = 0; y < face.height; ++y) {
    const uint32_t* row = face.pixels.data() + static_cast<size_t>(y) * width;
    int x = 0;
    while (x < face.width) {
      while (x < face.width && AlphaOf(row[x]) < min_alpha) ++x;
      const int start = x;
      while (x < face.width && AlphaOf(row[x]) >= min_alpha) ++x;
      // For alphas 0, 200, 200, 0 and min_alpha 128 the row yields {1, y, 2, 1}. The empty run
      // found at the row's end is skipped.
      if (x > start) runs.push_back(PixelRect{start, y, x - start, 1});
    }
  }
  return runs;
}

std::vector<uint32_t> UnpremultipliedFace(const FaceView& face) {
  std::vector<uint32_t> pixels(face.pixels.begin(), face.pixels.end());
  for (uint32_t& pixel : pixels) pixel = Unpremultiply(pixel);
  return pixels;
}

}  // namespace corvane
