#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gfx/canvas.h"
#include "gfx/pixel_probe.h"

namespace corvane {
namespace {

using test::InkOf;

std::unique_ptr<Image> TextImage(int width, int height, std::u16string_view text, RectF layout,
                                 const TextStyle& style) {
  std::unique_ptr<Image> image = Image::Create(width, height);
  Canvas canvas(*image);
  canvas.DrawText(text, layout, style);
  return image;
}

TEST(TextRulesTest, PointsBecomePixelsAtNinetySixDotsPerInch) {
  struct Case {
    int points;
    int pixels;
  };
  const Case cases[] = {{9, 12}, {10, 13}, {12, 16}, {14, 19}, {3, 4}, {1, 1}, {0, 0}, {-9, -12}, {-14, -19}};
  for (const Case& c : cases) EXPECT_EQ(FontPixelHeight(c.points), c.pixels) << c.points;
}

TEST(TextRulesTest, FontColourHasRedInTheLowByte) {
  struct Case {
    uint32_t font_colour;
    uint32_t argb;
  };
  const Case cases[] = {
      {0x00FFFFFF, 0xFFFFFFFF},  // white
      {0x0000FFFF, 0xFFFFFF00},  // yellow: red and green, no blue
      {0x000000FF, 0xFFFF0000},  // red
      {0x00FF0000, 0xFF0000FF},  // blue
      {0x00C0C0C0, 0xFFC0C0C0},
      {0x00000000, 0xFF000000},
      {0x80000005, 0xFF050000},  // a system-colour code is taken as it stands
  };
  for (const Case& c : cases) EXPECT_EQ(ArgbFromFontColor(c.font_colour), c.argb) << std::hex << c.font_colour;
}

TEST(TextDrawTest, YellowFontColourDrawsYellowText) {
  TextStyle style;
  style.font.point_size = 20;
  style.argb = ArgbFromFontColor(0x0000FFFF);
  const std::unique_ptr<Image> image = TextImage(80, 40, u"国国", {0, 0, 80, 40}, style);
  int opaque = 0;
  for (uint32_t pixel : image->Pixels()) {
    if (test::Alpha(pixel) != 0xFF) continue;
    ++opaque;
    EXPECT_EQ(pixel, 0xFFFFFF00u);
  }
  EXPECT_GT(opaque, 10);
}

// Ink height of a full-height ideograph: about the pixel size, so 9 points draw about 12 pixels
// tall (9 pixels would be the size at 72 dots per inch).
TEST(TextDrawTest, NinePointTextIsTwelvePixelsHigh) {
  struct Case {
    int points;
    int min_ink;
    int max_ink;
  };
  for (const Case c : {Case{9, 11, 12}, Case{18, 22, 24}}) {
    TextStyle style;
    style.font.point_size = c.points;
    const std::unique_ptr<Image> image = TextImage(60, 60, u"国", {0, 0, 60, 60}, style);
    const std::optional<test::InkBox> ink = InkOf(*image);
    ASSERT_TRUE(ink.has_value());
    EXPECT_GE(ink->Height(), c.min_ink) << c.points;
    EXPECT_LE(ink->Height(), c.max_ink) << c.points;
  }
}

TEST(TextDrawTest, WindowsFaceNamesDrawWithTheInstalledCjkFont) {
  TextStyle reference;
  reference.font.face = "WenQuanYi Micro Hei";
  const std::unique_ptr<Image> expected = TextImage(80, 20, u"官方网站 Ab", {0, 0, 80, 20}, reference);
  for (const char* face : {"宋体", "微软雅黑", "SimSun", "Microsoft YaHei"}) {
    TextStyle style;
    style.font.face = face;
    const std::unique_ptr<Image> image = TextImage(80, 20, u"官方网站 Ab", {0, 0, 80, 20}, style);
    EXPECT_TRUE(std::ranges::equal(image->Pixels(), expected->Pixels())) << face;
  }
}

TEST(TextDrawTest, BoldDrawsHeavierStrokes) {
  TextStyle style;
  const std::unique_ptr<Image> regular = TextImage(80, 20, u"注册账号", {0, 0, 80, 20}, style);
  style.font.bold = true;
  const std::unique_ptr<Image> bold = TextImage(80, 20, u"注册账号", {0, 0, 80, 20}, style);
  auto coverage = [](const Image& image) {
    int64_t sum = 0;
    for (uint32_t pixel : image.Pixels()) sum += test::Alpha(pixel);
    return sum;
  };
  EXPECT_GT(coverage(*bold), coverage(*regular) * 11 / 10);
}

constexpr std::u16string_view kLongText = u"正在下载 data\\maps\\worldmap_0001.pak 这一行比它的框宽得多";

TEST(TextDrawTest, NothingIsDrawnOutsideTheLayoutRectangle) {
  for (TextAlign horizontal : {TextAlign::kNear, TextAlign::kCenter, TextAlign::kFar}) {
    for (TextAlign vertical : {TextAlign::kNear, TextAlign::kCenter, TextAlign::kFar}) {
      TextStyle style;
      style.font.point_size = 14;
      style.horizontal = horizontal;
      style.vertical = vertical;
      // The rectangle is lower than the line too, so the clip is needed on every side.
      const std::unique_ptr<Image> image = TextImage(120, 40, kLongText, {20.5f, 15, 60, 10}, style);
      EXPECT_FALSE(test::InkOutside(*image, 20, 15, 61, 10));
      EXPECT_TRUE(InkOf(*image).has_value());
    }
  }
}

// A cut line ends in an ellipsis inside the rectangle: it differs from the uncut line seen
// through the same window, and its ink stays inside the rectangle.
TEST(TextDrawTest, TextThatDoesNotFitEndsWithAnEllipsisInside) {
  TextStyle style;
  const RectF narrow{10, 0, 100, 20};
  const std::unique_ptr<Image> cut = TextImage(300, 20, kLongText, narrow, style);
  const std::unique_ptr<Image> whole = TextImage(300, 20, kLongText, {10, 0, 290, 20}, style);
  bool differs = false;
  for (int y = 0; y < 20; ++y) {
    for (int x = 10; x < 110; ++x) differs = differs || cut->Pixel(x, y) != whole->Pixel(x, y);
  }
  EXPECT_TRUE(differs);
  const std::optional<test::InkBox> ink = InkOf(*cut);
  ASSERT_TRUE(ink.has_value());
  EXPECT_LE(ink->right, 110);
  EXPECT_GE(ink->right, 95);  // the ellipsis comes at the end of the space, not far before it
  EXPECT_FALSE(test::InkOutside(*cut, 10, 0, 100, 20));
}

TEST(TextDrawTest, TextThatFitsIsDrawnWhole) {
  TextStyle style;
  const std::unique_ptr<Image> in_narrow = TextImage(200, 20, u"最新版本", {0, 0, 60, 20}, style);
  const std::unique_ptr<Image> in_wide = TextImage(200, 20, u"最新版本", {0, 0, 200, 20}, style);
  EXPECT_TRUE(std::ranges::equal(in_narrow->Pixels(), in_wide->Pixels()));
}

// Horizontally the ink follows the alignment to within a few pixels; vertically the line box
// (taller than the glyph by the font's ascent and descent) is what is aligned.
TEST(TextDrawTest, AlignmentPlacesTheLineInItsRectangle) {
  struct Case {
    TextAlign align;
    int centre_x;  // expected middle of the ink, ±3 pixels
    int min_y;     // the ink's middle row lies between these
    int max_y;
  };
  const RectF layout{10, 10, 180, 60};
  const Case cases[] = {
      {TextAlign::kNear, 10 + 12, 10 + 10, 10 + 20},
      {TextAlign::kCenter, 100, 40 - 3, 40 + 3},
      {TextAlign::kFar, 190 - 12, 70 - 20, 70 - 10},
  };
  for (const Case& c : cases) {
    TextStyle style;
    style.font.point_size = 18;  // 24 pixels: "国" is about 24 × 24
    style.horizontal = c.align;
    style.vertical = c.align;
    const std::unique_ptr<Image> image = TextImage(200, 80, u"国", layout, style);
    const std::optional<test::InkBox> ink = InkOf(*image);
    ASSERT_TRUE(ink.has_value());
    EXPECT_NEAR((ink->left + ink->right) / 2, c.centre_x, 3) << static_cast<int>(c.align);
    EXPECT_GE((ink->top + ink->bottom) / 2, c.min_y) << static_cast<int>(c.align);
    EXPECT_LE((ink->top + ink->bottom) / 2, c.max_y) << static_cast<int>(c.align);
  }
}

TEST(TextDrawTest, TextEndsAtItsFirstNulAndEmptyRectanglesDrawNothing) {
  TextStyle style;
  const std::unique_ptr<Image> cut = TextImage(100, 20, std::u16string_view(u"AB\0CD", 5), {0, 0, 100, 20}, style);
  const std::unique_ptr<Image> ab = TextImage(100, 20, u"AB", {0, 0, 100, 20}, style);
  EXPECT_TRUE(std::ranges::equal(cut->Pixels(), ab->Pixels()));
  EXPECT_FALSE(InkOf(*TextImage(100, 20, u"AB", {0, 0, 0, 20}, style)).has_value());
  EXPECT_FALSE(InkOf(*TextImage(100, 20, u"", {0, 0, 100, 20}, style)).has_value());
}

}  // namespace
}  // namespace corvane
