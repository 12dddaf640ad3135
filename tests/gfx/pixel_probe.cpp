/*
 * Scans images pixel by pixel for tests, treating any nonzero alpha as ink.
 */
#include "gfx/pixel_probe.h"

#include <algorithm>

namespace corvane::test {

std::optional<InkBox> InkOf(const Image& image) {
  std::optional<InkBox> box;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      if (Alpha(image.Pixel(x, y)) == 0) continue;
      // The first inked pixel opens a one-pixel box that later pixels widen; an image with no ink
      // returns no box.
      if (!box) box = InkBox{x, y, x + 1, y + 1};
      box->left = std::min(box->left, x);
      box->top = std::min(box->top, y);
      box->right = std::max(box->right, x + 1);
      box->bottom = std::max(box->bottom, y + 1);
    }
  }
  return box;
}

bool InkOutside(const Image& image, int left, int top, int width, int height) {
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      // Half-open rectangle: column left + width is already outside.
      const bool inside = x >= left && x < left + width && y >= top && y < top + height;
      if (!inside && Alpha(image.Pixel(x, y)) != 0) return true;
    }
  }
  return false;
}

std::unique_ptr<Image> FilledImage(int width, int height, uint32_t argb) {
  std::unique_ptr<Image> image = Image::Create(width, height);
  // Every pixel gets argb as given, with no premultiplication.
  std::ranges::fill(image->Pixels(), argb);
  return image;
}

}  // namespace corvane::test
