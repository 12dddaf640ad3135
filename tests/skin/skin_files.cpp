/*
 * Builds a patterned test picture and saves pictures as PNG files, so skin tests can fill picture
 * folders with pixels they know.
 */
#include "skin/skin_files.h"

#include <gtest/gtest.h>

#include "gfx/png.h"

namespace corvane::test {

std::unique_ptr<Image> PatternImage(int width, int height, uint32_t seed) {
  std::unique_ptr<Image> image = Image::Create(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Every third diagonal is half transparent. Colours are taken modulo alpha + 1, so no
      // channel exceeds alpha. For example, seed 1 at x=2, y=0 gives 0xFF0F0101.
      const uint32_t alpha = (x + y) % 3 == 0 ? 0x80 : 0xFF;
      const uint32_t red = static_cast<uint32_t>(x * 7 + seed) % (alpha + 1);
      const uint32_t green = static_cast<uint32_t>(y * 5 + seed) % (alpha + 1);
      image->Row(y)[static_cast<size_t>(x)] = (alpha << 24) | (red << 16) | (green << 8) | (seed % (alpha + 1));
    }
  }
  return image;
}

void WritePng(const Image& image, const std::string& path) { ASSERT_TRUE(SavePngFile(image, path)) << path; }

}  // namespace corvane::test
