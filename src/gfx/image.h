#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace corvane {

// A premultiplied ARGB32 picture, rows top to bottom, each pixel one 0xAARRGGBB word. The pixel
// memory is ours, so every drawing back end wraps it without a copy and the controls and the skin
// never see a back-end type.
class Image {
public:
  // Larger pictures are refused: no skin or window face comes near it, and it bounds what a
  // decoded file can make us allocate.
  static constexpr int kMaxSide = 8192;

  // A fully transparent picture; none when a side is not in 1..kMaxSide.
  static std::unique_ptr<Image> Create(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }

  std::span<uint32_t> Row(int y);
  std::span<const uint32_t> Row(int y) const;
  uint32_t Pixel(int x, int y) const { return Row(y)[static_cast<size_t>(x)]; }
  std::span<uint32_t> Pixels() { return {pixels_.get(), PixelCount()}; }
  std::span<const uint32_t> Pixels() const { return {pixels_.get(), PixelCount()}; }

  // A new picture holding the integer rectangle; none when the rectangle is empty or reaches
  // outside this picture.
  std::unique_ptr<Image> CopyArea(int x, int y, int width, int height) const;

private:
  Image(int width, int height);
  size_t PixelCount() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_); }

  int width_;
  int height_;
  std::unique_ptr<uint32_t[]> pixels_;
};

}  // namespace corvane
