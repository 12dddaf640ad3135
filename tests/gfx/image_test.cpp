/*
 * Checks Image::Create's side limits and its transparent start, and that CopyArea copies exactly
 * the requested rectangle and returns null for one that is empty or reaches past the image.
 */
#include <gtest/gtest.h>

#include "gfx/image.h"

namespace corvane {
namespace {

TEST(ImageTest, CreateRefusesSidesOutsideTheLimit) {
  struct Case {
    int width;
    int height;
    bool made;
  };
  // Each side must be from 1 to kMaxSide; zero, negative or larger sides give null.
  const Case cases[] = {{1, 1, true},  {Image::kMaxSide, 1, true}, {0, 5, false},
                        {5, 0, false}, {-1, 5, false},            {Image::kMaxSide + 1, 1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(Image::Create(c.width, c.height) != nullptr, c.made) << c.width << "x" << c.height;
  }
}

TEST(ImageTest, NewImageIsTransparent) {
  const std::unique_ptr<Image> image = Image::Create(3, 2);
  // Every pixel of a new image is zero, so transparent.
  for (uint32_t pixel : image->Pixels()) EXPECT_EQ(pixel, 0u);
}

// Pixel (x, y) of the numbered image holds y * 100 + x.
std::unique_ptr<Image> NumberedImage(int width, int height) {
  std::unique_ptr<Image> image = Image::Create(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image->Row(y)[static_cast<size_t>(x)] = static_cast<uint32_t>(y * 100 + x);
  }
  return image;
}

TEST(ImageTest, CopyAreaTakesExactlyTheRectangle) {
  const std::unique_ptr<Image> image = NumberedImage(10, 6);
  const std::unique_ptr<Image> copy = image->CopyArea(3, 2, 4, 3);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->Width(), 4);
  ASSERT_EQ(copy->Height(), 3);
  for (int y = 0; y < 3; ++y) {
    // Copy pixel (x, y) is source (x + 3, y + 2): (0, 0) holds 203.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(copy->Pixel(x, y), static_cast<uint32_t>((y + 2) * 100 + x + 3));
  }
}

TEST(ImageTest, CopyAreaRefusesRectanglesThatAreEmptyOrReachOutside) {
  const std::unique_ptr<Image> image = NumberedImage(10, 6);
  struct Case {
    int x, y, width, height;
    bool made;
  };
  // The last cases start at, or reach one past, the right or bottom edge, and 1 + 2147483647
  // overflows int, which must still be refused.
  const Case cases[] = {
      {0, 0, 10, 6, true},  {9, 5, 1, 1, true},   {0, 0, 11, 6, false}, {0, 0, 10, 7, false},
      {-1, 0, 2, 2, false}, {0, -1, 2, 2, false}, {5, 0, 0, 2, false},  {5, 0, 2, -1, false},
      {10, 0, 1, 1, false}, {9, 5, 2, 1, false},  {1, 1, 2147483647, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(image->CopyArea(c.x, c.y, c.width, c.height) != nullptr, c.made)
        << c.x << "," << c.y << " " << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace corvane
