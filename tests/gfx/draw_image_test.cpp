/*
 * Draws into fresh transparent images through Canvas and reads the pixels back to check scaling,
 * tiling, clamping, empty rectangles and source-over blending. Each Canvas lives in an inner
 * scope, and the target is read only after that scope ends. ColumnStrip writes each column's
 * number into the red byte so that ColumnOf can tell which source column reached a target pixel.
 */
#include <gtest/gtest.h>

#include "gfx/canvas.h"
#include "gfx/pixel_probe.h"

namespace corvane {
namespace {

using test::Alpha;

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

// Column x of the strip is opaque with red x × 20, so every column can be told apart.
std::unique_ptr<Image> ColumnStrip(int width, int height) {
  std::unique_ptr<Image> strip = Image::Create(width, height);
  for (int y = 0; y < height; ++y) {
    // ColumnOf can undo x × 20 only while it stays below 256, so widths up to 13.
    for (int x = 0; x < width; ++x) strip->Row(y)[static_cast<size_t>(x)] = 0xFF000000u | (static_cast<uint32_t>(x * 20) << 16);
  }
  return strip;
}

// Example: red 60 gives column 3.
int ColumnOf(uint32_t pixel) { return static_cast<int>((pixel >> 16) & 0xFF) / 20; }

TEST(DrawImageTest, NearestNeighbourScalingKeepsHardEdges) {
  std::unique_ptr<Image> checker = Image::Create(2, 2);
  checker->Row(0)[0] = kRed;
  checker->Row(0)[1] = kBlue;
  checker->Row(1)[0] = kBlue;
  checker->Row(1)[1] = kRed;
  struct Case {
    Interpolation mode;
    bool only_two_colours;
  };
  // Nearest-neighbour must give hard 4 × 4 blocks; smooth scaling must blend at least one pixel.
  for (const Case c : {Case{Interpolation::kNearestNeighbour, true}, Case{Interpolation::kSmooth, false}}) {
    std::unique_ptr<Image> target = Image::Create(8, 8);
    {
      Canvas canvas(*target);
      canvas.SetInterpolation(c.mode);
      // Source image, destination rectangle, then source rectangle, each as x, y, width, height.
      canvas.DrawImage(*checker, {0, 0, 8, 8}, {0, 0, 2, 2});
    }
    bool only_two = true;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const uint32_t pixel = target->Pixel(x, y);
        only_two = only_two && (pixel == kRed || pixel == kBlue);
        if (c.mode == Interpolation::kNearestNeighbour) {
          // Red where x and y lie on the same side of 4.
          EXPECT_EQ(pixel, ((x < 4) == (y < 4)) ? kRed : kBlue) << x << "," << y;
        }
      }
    }
    EXPECT_EQ(only_two, c.only_two_colours);
  }
}

TEST(DrawImageTest, SourcePartIsScaledToTheDestination) {
  const std::unique_ptr<Image> strip = ColumnStrip(4, 1);
  std::unique_ptr<Image> target = Image::Create(10, 1);
  {
    Canvas canvas(*target);
    canvas.SetInterpolation(Interpolation::kNearestNeighbour);
    // Source columns 2 and 3 are stretched over target x 1 to 8, four pixels each.
    canvas.DrawImage(*strip, {1, 0, 8, 1}, {2, 0, 2, 1});
  }
  // Pixels 0 and 9 lie outside the destination.
  EXPECT_EQ(Alpha(target->Pixel(0, 0)), 0);
  EXPECT_EQ(Alpha(target->Pixel(9, 0)), 0);
  for (int x = 1; x < 9; ++x) EXPECT_EQ(ColumnOf(target->Pixel(x, 0)), x < 5 ? 2 : 3) << x;
}

// The progress step: a 10-pixel picture over 95 pixels repeats nine and a half times at its own
// scale, every other copy mirrored.
TEST(DrawImageTest, MirroredTilingRepeatsTheStepWithoutStretching) {
  const std::unique_ptr<Image> step = ColumnStrip(10, 3);
  std::unique_ptr<Image> target = Image::Create(100, 3);
  {
    Canvas canvas(*target);
    canvas.SetInterpolation(Interpolation::kNearestNeighbour);
    // A 95-wide source rectangle on a 10-wide image wraps past the image instead of stretching.
    canvas.DrawImage(*step, {0, 0, 95, 3}, {0, 0, 95, 3}, WrapMode::kTileFlipXY);
  }
  for (int x = 0; x < 95; ++x) {
    const int copy = x / 10;
    const int within = x % 10;
    // x 13: copy 1, mirrored, offset 3, column 6.
    const int expected = copy % 2 == 0 ? within : 9 - within;
    for (int y = 0; y < 3; ++y) ASSERT_EQ(ColumnOf(target->Pixel(x, y)), expected) << x << "," << y;
  }
  for (int x = 95; x < 100; ++x) EXPECT_EQ(Alpha(target->Pixel(x, 1)), 0) << x;
}

TEST(DrawImageTest, ClampRepeatsTheEdgePixelsPastTheImage) {
  const std::unique_ptr<Image> step = ColumnStrip(10, 1);
  std::unique_ptr<Image> target = Image::Create(30, 1);
  {
    Canvas canvas(*target);
    canvas.SetInterpolation(Interpolation::kNearestNeighbour);
    // Past x 9, the source reads the last column.
    canvas.DrawImage(*step, {0, 0, 30, 1}, {0, 0, 30, 1}, WrapMode::kClamp);
  }
  for (int x = 0; x < 30; ++x) EXPECT_EQ(ColumnOf(target->Pixel(x, 0)), x < 10 ? x : 9) << x;
}

TEST(DrawImageTest, EmptyRectanglesDrawNothing) {
  const std::unique_ptr<Image> step = test::FilledImage(4, 4, kRed);
  // Zero or negative width or height in either rectangle.
  const RectF empty_cases[][2] = {
      {{0, 0, 0, 4}, {0, 0, 4, 4}},
      {{0, 0, -3, 4}, {0, 0, 4, 4}},
      {{0, 0, 4, 4}, {0, 0, 0, 4}},
      {{0, 0, 4, 4}, {0, 0, 4, -1}},
  };
  for (const auto& rects : empty_cases) {
    std::unique_ptr<Image> target = Image::Create(8, 8);
    {
      Canvas canvas(*target);
      canvas.DrawImage(*step, rects[0], rects[1], WrapMode::kTileFlipXY);
    }
    EXPECT_FALSE(test::InkOf(*target).has_value());
  }
}

TEST(DrawImageTest, DrawsSourceOverWithPremultipliedPixels) {
  std::unique_ptr<Image> target = test::FilledImage(2, 1, kBlue);
  const std::unique_ptr<Image> half_red = test::FilledImage(1, 1, 0x80800000);  // premultiplied 50 % red
  {
    Canvas canvas(*target);
    canvas.DrawImage(*half_red, 0, 0);
    canvas.FillRect({1, 0, 1, 1}, 0x80FF0000);  // straight 50 % red
  }
  for (int x = 0; x < 2; ++x) {
    const uint32_t pixel = target->Pixel(x, 0);
    EXPECT_EQ(Alpha(pixel), 0xFF);
    // Source over: red 0x80, blue 0xFF × (1 − 0x80/0xFF) ≈ 0x7F, with one step of rounding.
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 0x80, 1);
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 0x7F, 1);
  }
}

}  // namespace
}  // namespace corvane
