/*
 * Image owns a zeroed buffer of width × height words, and Create is the only way to make one, so
 * every picture has sides in 1..kMaxSide. Row and Pixels hand out views of that one buffer.
 * CopyArea checks its rectangle against the picture, then copies it into a new picture row by row.
 */
#include "gfx/image.h"

#include <algorithm>

namespace corvane {

// The trailing () value-initializes the array, so every word starts at 0 and the picture starts
// fully transparent.
Image::Image(int width, int height)
    : width_(width), height_(height), pixels_(new uint32_t[static_cast<size_t>(width) * static_cast<size_t>(height)]()) {}

std::unique_ptr<Image> Image::Create(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return nullptr;
  return std::unique_ptr<Image>(new Image(width, height));
}

std::span<uint32_t> Image::Row(int y) {
  // Row y starts y × width words in. y must lie in 0..height-1.
  return Pixels().subspan(static_cast<size_t>(y) * static_cast<size_t>(width_), static_cast<size_t>(width_));
}

std::span<const uint32_t> Image::Row(int y) const {
  return Pixels().subspan(static_cast<size_t>(y) * static_cast<size_t>(width_), static_cast<size_t>(width_));
}

std::unique_ptr<Image> Image::CopyArea(int x, int y, int width, int height) const {
  if (x < 0 || y < 0 || width < 1 || height < 1) return nullptr;
  // Written as subtractions so that x + width cannot overflow int. For example, with width_ 100
  // and x 90, at most 10 columns are accepted.
  if (width > width_ - x || height > height_ - y) return nullptr;
  // Cannot fail here, since the checks above keep both sides within this picture's own.
  std::unique_ptr<Image> copy = Create(width, height);
  for (int row = 0; row < height; ++row) {
    const std::span<const uint32_t> source = Row(y + row).subspan(static_cast<size_t>(x), static_cast<size_t>(width));
    std::copy(source.begin(), source.end(), copy->Row(row).begin());
  }
  return copy;
}

}  // namespace corvane
