/*
 * Checks FaceRegion, which cuts a face into one-pixel-high rectangles, one for each run whose
 * alpha byte reaches the threshold. Also checks UnpremultipliedFace.
 */
#include "ui/gtk/face_shape.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

TEST(FaceShapeTest, RegionIsTheRunsOfEachRowAtOrAboveTheAlpha) {
  // 4 × 3: row 0 has two runs, row 1 a run that ends at the edge, row 2 nothing at 128.
  const std::vector<uint32_t> pixels{0x00000000u, 0xFF112233u, 0x00000000u, 0x80000000u,
                                     0x7F000000u, 0x80000000u, 0xFFFFFFFFu, 0xFF000000u,
                                     0x01000000u, 0x00000000u, 0x7F7F7F7Fu, 0x00000000u};
  const FaceView face{4, 3, pixels};
  EXPECT_EQ(FaceRegion(face, 128),
            (std::vector<PixelRect>{{1, 0, 1, 1}, {3, 0, 1, 1}, {1, 1, 3, 1}}));
  // At threshold 1 the alphas 0x7F and 0x01 count too. Row 1 becomes one run of width 4, and row 2
  // gains two runs.
  EXPECT_EQ(FaceRegion(face, 1),
            (std::vector<PixelRect>{{1, 0, 1, 1}, {3, 0, 1, 1}, {0, 1, 4, 1}, {0, 2, 1, 1}, {2, 2, 1, 1}}));
}

TEST(FaceShapeTest, AFaceShorterThanItsSizeHasNoRegion) {
  const std::vector<uint32_t> pixels(5, 0xFF000000u);
  EXPECT_TRUE(FaceRegion(FaceView{3, 2, pixels}, 1).empty());
  EXPECT_TRUE(FaceRegion(FaceView{0, 2, pixels}, 1).empty());
}

TEST(FaceShapeTest, UnpremultipliedColoursKeepTheirBrightness) {
  const std::vector<uint32_t> pixels{0x80402010u, 0xFF804020u, 0x00000000u, 0x01010101u, 0x40FF0000u};
  // Channels scale up by the alpha, capped at 0xFF. Alpha 0x80 turns 0x40 into 0x80, and alpha
  // 0x01 turns 0x01 into 0xFF.
  EXPECT_EQ(UnpremultipliedFace(FaceView{5, 1, pixels}),
            (std::vector<uint32_t>{0x80804020u, 0xFF804020u, 0x00000000u, 0x01FFFFFFu, 0x40FF0000u}));
}

}  // namespace
}  // namespace corvane
