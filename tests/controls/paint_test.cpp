/*
 * Checks what each control draws: every case paints one control onto a fresh transparent picture
 * and samples pixels, where 0 means nothing was drawn. Buttons show the picture for their state
 * stretched to their bounds, or the normal picture when that one is missing, with a badge at the
 * top right and text that shifts when pressed. Labels, pictures, progress bars and scrollbars are
 * checked for scaling, tiling and clipping, and the host for drawing order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "control_fixtures.h"
#include "controls/control_host.h"
#include "controls/zr_button.h"
#include "controls/zr_label.h"
#include "controls/zr_picture.h"
#include "controls/zr_progress.h"
#include "controls/zr_scrollbar.h"
#include "gfx/canvas.h"

namespace corvane {
namespace {

using test::RowColor;
using test::SolidImage;

constexpr uint32_t kSlotColors[] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
constexpr uint32_t kBadgeColor = 0xFFFF00FF;

// A fresh transparent picture of the given size with the control drawn into it.
std::unique_ptr<Image> Paint(TZrControl& control, int width, int height) {
  std::unique_ptr<Image> face = Image::Create(width, height);
  Canvas canvas(*face);
  // Nearest-neighbour sampling keeps a stretched solid picture at its exact colour with no blended
  // edges, so pixels can be compared for equality.
  canvas.SetInterpolation(Interpolation::kNearestNeighbour);
  control.PaintToGraphics(canvas);
  return face;
}

// This relies on a fresh picture being all zero, so any non-zero pixel was drawn.
bool AnyDrawn(const Image& image) {
  for (uint32_t pixel : image.Pixels()) {
    if (pixel != 0) return true;
  }
  return false;
}

// True when every drawn pixel lies inside (x, y, width, height).
bool DrawnOnlyInside(const Image& image, int x, int y, int width, int height) {
  for (int row = 0; row < image.Height(); ++row) {
    for (int column = 0; column < image.Width(); ++column) {
      const bool inside = column >= x && column < x + width && row >= y && row < y + height;
      if (!inside && image.Pixel(column, row) != 0) return false;
    }
  }
  return true;
}

// Scans column by column and returns Width() when nothing was drawn.
int LeftmostDrawnColumn(const Image& image) {
  for (int x = 0; x < image.Width(); ++x) {
    for (int y = 0; y < image.Height(); ++y) {
      if (image.Pixel(x, y) != 0) return x;
    }
  }
  return image.Width();
}

// One row of the button table; set changes the button's state after its pictures are in place.
struct ButtonLook {
  const char* name;
  bool check_box;
  std::function<void(TZrButton&)> set;
  int missing_slot;  // -1: all four pictures present
  uint32_t color;    // at the button's centre; 0: nothing drawn
  bool badge;
};

TEST(ButtonPaint, DrawsThePictureOfItsStateOrElseTheNormalOne) {
  // Missing state pictures fall back to the normal one, while a missing normal picture draws
  // nothing, badge included. A right-button press looks normal, and a checked check box shows the
  // down picture whether or not the pointer is over it.
  const ButtonLook cases[] = {
      {"normal", false, [](TZrButton&) {}, -1, kSlotColors[0], true},
      {"under the pointer", false, [](TZrButton& b) { b.SetHover(true); }, -1, kSlotColors[1], true},
      {"pressed", false, [](TZrButton& b) { b.MouseDown(MouseButton::kLeft, 1, 1); }, -1, kSlotColors[2], true},
      {"right button pressed looks normal", false, [](TZrButton& b) { b.MouseDown(MouseButton::kRight, 1, 1); }, -1,
       kSlotColors[0], true},
      {"disabled", false, [](TZrButton& b) { b.SetEnabled(false); }, -1, kSlotColors[3], true},
      {"disabled without a disabled picture", false, [](TZrButton& b) { b.SetEnabled(false); }, 3, kSlotColors[0],
       true},
      {"pressed without a down picture", false, [](TZrButton& b) { b.MouseDown(MouseButton::kLeft, 1, 1); }, 2,
       kSlotColors[0], true},
      {"no normal picture: neither picture nor badge", false, [](TZrButton&) {}, 0, 0, false},
      {"hidden", false, [](TZrButton& b) { b.SetVisible(false); }, -1, 0, false},
      {"check box checked", true, [](TZrButton& b) { b.SetChecked(true); }, -1, kSlotColors[2], true},
      {"check box checked under the pointer", true,
       [](TZrButton& b) {
         b.SetChecked(true);
         b.SetHover(true);
       },
       -1, kSlotColors[2], true},
      {"check box unchecked under the pointer", true, [](TZrButton& b) { b.SetHover(true); }, -1, kSlotColors[0],
       true},
  };
  const std::unique_ptr<Image> badge = SolidImage(3, 2, kBadgeColor);
  for (const ButtonLook& c : cases) {
    std::unique_ptr<TZrButton> button = c.check_box ? std::make_unique<TZrCheckBox>() : std::make_unique<TZrButton>();
    // Bounds (2, 3) 12×8 span x 2 to 13 and y 3 to 10, so (1, 3) and (14, 8) lie just outside. The
    // 3×2 badge at the top right covers x 11 to 13 and y 3 to 4: (13, 3) and (11, 4) sample it,
    // and (10, 3) just misses it.
    button->SetBounds(2, 3, 12, 8);
    // Pictures smaller than the button: they are stretched to its bounds.
    for (int slot = 0; slot < 4; ++slot) {
      if (slot != c.missing_slot) button->SetStateImage(slot, SolidImage(3, 2, kSlotColors[slot]));
    }
    button->SetBadge(badge.get());
    c.set(*button);
    const std::unique_ptr<Image> face = Paint(*button, 20, 16);
    EXPECT_EQ(face->Pixel(6, 8), c.color) << c.name;
    EXPECT_EQ(face->Pixel(2, 10), c.color) << c.name << ": bottom left corner";
    EXPECT_EQ(face->Pixel(1, 3), 0u) << c.name;
    EXPECT_EQ(face->Pixel(14, 8), 0u) << c.name;
    EXPECT_EQ(face->Pixel(13, 3), c.badge ? kBadgeColor : c.color) << c.name << ": badge at the top right";
    EXPECT_EQ(face->Pixel(11, 4), c.badge ? kBadgeColor : c.color) << c.name;
    EXPECT_EQ(face->Pixel(10, 3), c.color) << c.name << ": left of the badge";
  }
}

// The button's text in each look, drawn on transparent pictures so that only the text shows.
std::unique_ptr<Image> PaintButtonText(bool pressed, bool with_down_picture, bool bold = false) {
  TZrButton button;
  button.SetBounds(4, 4, 60, 24);
  button.SetWideText(u"开始");
  button.SetFont(ControlFont{"宋体", 12, 0x00FFFFFF, bold});
  for (int slot = 0; slot < 4; ++slot) {
    // Pictures of colour 0 draw nothing visible, so only the text reaches the face; leaving out
    // slot 2 removes the down picture.
    if (slot != 2 || with_down_picture) button.SetStateImage(slot, SolidImage(2, 2, 0));
  }
  if (pressed) button.MouseDown(MouseButton::kLeft, 1, 1);
  return Paint(button, 70, 40);
}

// Pressed pixel (x + 1, y + 1) must equal normal pixel (x, y) everywhere. The last row and column
// of normal are not compared, since they move out of the picture.
bool ShiftedByOnePixel(const Image& normal, const Image& pressed) {
  for (int y = 0; y + 1 < normal.Height(); ++y) {
    for (int x = 0; x + 1 < normal.Width(); ++x) {
      if (pressed.Pixel(x + 1, y + 1) != normal.Pixel(x, y)) return false;
    }
  }
  return true;
}

TEST(ButtonPaint, TextOfAPressedButtonMovesOnePixelRightAndDownOnlyWithADownPicture) {
  const std::unique_ptr<Image> normal = PaintButtonText(false, true);
  ASSERT_TRUE(AnyDrawn(*normal));
  EXPECT_TRUE(ShiftedByOnePixel(*normal, *PaintButtonText(true, true)));
  const std::unique_ptr<Image> pressed_without = PaintButtonText(true, false);
  // A pressed button without a down picture paints exactly like an unpressed one.
  EXPECT_EQ(std::ranges::equal(normal->Pixels(), pressed_without->Pixels()), true)
      << "without a down picture the normal look, text included, is drawn";
  EXPECT_FALSE(std::ranges::equal(normal->Pixels(), PaintButtonText(false, true, true)->Pixels()))
      << "a bold font is drawn bold on a button";
}

TEST(TextColour, IsTheFontColourWithRedInTheLowByteOpaque) {
  struct Case {
    uint32_t font_color;
    uint32_t red;
    uint32_t green;
    uint32_t blue;
  };
  // The font colour's low byte is red, the next byte green and the third blue, and the top byte is
  // ignored. So 0x000000FF paints red 255, and 0x80FF0000 paints blue 255.
  const Case cases[] = {
      {0x0000FFFF, 255, 255, 0},  // clYellow
      {0x00FFFFFF, 255, 255, 255},
      {0x00C0C0C0, 192, 192, 192},
      {0x000000FF, 255, 0, 0},
      {0x80FF0000, 0, 0, 255},  // a system-colour code is not resolved: its low bytes count
  };
  for (const Case& c : cases) {
    TZrLabel label;
    label.SetBounds(0, 0, 80, 30);
    label.SetFont(ControlFont{"微软雅黑", 16, c.font_color, false});
    label.SetWideText(u"一二三国");
    const std::unique_ptr<Image> face = Paint(label, 80, 30);
    int opaque = 0;
    for (uint32_t pixel : face->Pixels()) {
      const uint32_t alpha = pixel >> 24;
      if (alpha == 0) continue;
      // Premultiplied: each channel is its colour scaled by the coverage.
      EXPECT_NEAR((pixel >> 16) & 0xFF, c.red * alpha / 255, 1) << std::hex << c.font_color;
      EXPECT_NEAR((pixel >> 8) & 0xFF, c.green * alpha / 255, 1) << std::hex << c.font_color;
      EXPECT_NEAR(pixel & 0xFF, c.blue * alpha / 255, 1) << std::hex << c.font_color;
      if (alpha == 255) ++opaque;
    }
    // At least one fully covered pixel is required, so the colour is seen at full strength and not
    // only through faint edges.
    EXPECT_GT(opaque, 0) << std::hex << c.font_color;
  }
}

TEST(LabelPaint, DrawsOneLineFromTheLeftNeverBoldAndInsideItsBounds) {
  // Each call builds a label at (10, 5), 18 high and of the given width. A caption is set as well,
  // to show that only WideText is drawn.
  const auto paint = [](std::u16string_view text, bool bold, int width = 60) {
    TZrLabel label;
    label.SetBounds(10, 5, width, 18);
    label.SetFont(ControlFont{"宋体", 9, 0x00FFFFFF, bold});
    label.SetWideText(text);
    label.SetCaption("caption");
    return Paint(label, 100, 30);
  };
  const std::unique_ptr<Image> plain = paint(u"服务器", false);
  EXPECT_TRUE(std::ranges::equal(plain->Pixels(), paint(u"服务器", true)->Pixels())) << "bold is ignored";
  // Text drawn from the left edge at x = 10 has its first ink within 3 px of it.
  EXPECT_LE(LeftmostDrawnColumn(*plain), 13) << "drawn from the left edge at 10, not centred";
  EXPECT_FALSE(AnyDrawn(*paint(u"", false))) << "an empty WideText draws nothing, whatever the caption";

  const std::unique_ptr<Image> cut = paint(u"正在检查更新正在检查更新正在检查更新正在检查更新", false, 50);
  EXPECT_TRUE(AnyDrawn(*cut));
  // The long string cannot fit in 50 px, so every drawn pixel staying within (10, 5) 50×18 shows
  // that it is clipped.
  EXPECT_TRUE(DrawnOnlyInside(*cut, 10, 5, 50, 18)) << "long text is cut inside the label";
}

TEST(PicturePaint, ScalesWithHardPixelEdgesAndSkipsOnlyWhenHidden) {
  std::unique_ptr<Image> checker = Image::Create(2, 2);
  checker->Row(0)[0] = 0xFFFF0000;
  checker->Row(0)[1] = 0xFF00FF00;
  checker->Row(1)[0] = 0xFF0000FF;
  checker->Row(1)[1] = 0xFFFFFFFF;
  struct Case {
    const char* name;
    bool visible;
    bool enabled;
  };
  for (const Case& c : {Case{"shown", true, true}, Case{"disabled draws as usual", true, false},
                        Case{"hidden draws nothing", false, true}}) {
    TZrPicture picture;
    picture.SetImage(checker->CopyArea(0, 0, 2, 2));
    picture.SetBounds(1, 1, 6, 4);
    picture.SetVisible(c.visible);
    picture.SetEnabled(c.enabled);
    const std::unique_ptr<Image> face = Paint(picture, 8, 6);
    if (!c.visible) {
      EXPECT_FALSE(AnyDrawn(*face)) << c.name;
      continue;
    }
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 6; ++x) {
        // A 2×2 picture stretched to 6×4 maps column x to x / 3 and row y to y / 2, so face pixels
        // x 1 to 3, y 1 to 2 all show checker pixel (0, 0).
        EXPECT_EQ(face->Pixel(1 + x, 1 + y), checker->Pixel(x / 3, y / 2)) << c.name << " at " << x << "," << y;
      }
    }
    // A disabled picture draws like an enabled one, and a hidden one draws nothing.
    EXPECT_TRUE(DrawnOnlyInside(*face, 1, 1, 6, 4)) << c.name;
  }
}

// Column c of the step picture has its own colour, to follow the tiling.
std::unique_ptr<Image> ColumnStripedImage(int width, int height) {
  std::unique_ptr<Image> image = Image::Create(width, height);
  for (int y = 0; y < height; ++y) {
    // RowColor is reused per column, so each column's colour identifies it after tiling and
    // mirroring.
    for (int x = 0; x < width; ++x) image->Row(y)[static_cast<size_t>(x)] = RowColor(x);
  }
  return image;
}

TEST(ProgressPaint, RepeatsTheStepMirroredAlongTheFilledPart) {
  // Position 95 of 100 on a 100 px bar: the source is 95 px of a 10 px picture repeated, every
  // other copy mirrored, drawn into 93 px from (1, 1).
  TZrProgress bar;
  bar.SetBounds(0, 0, 100, 30);
  bar.SetPosition(95);
  bar.SetStepImage(ColumnStripedImage(10, 4));
  const std::unique_ptr<Image> face = Paint(bar, 110, 30);
  for (int i = 0; i < 93; ++i) {
    // Maps drawn pixel i to its source column at the pixel centre, scaled by 95/93. For example, i
    // = 10 gives source 10, which lies in copy 1; that copy is mirrored, so it shows column 9 − 0
    // = 9.
    const int source = static_cast<int>((i + 0.5) * 95.0 / 93.0);
    const int copy = source / 10;
    const int column = copy % 2 == 0 ? source % 10 : 9 - source % 10;
    for (int row = 0; row < 4; ++row) {
      ASSERT_EQ(face->Pixel(1 + i, 1 + row), RowColor(column)) << "x " << 1 + i << " row " << row;
    }
  }
  EXPECT_EQ(face->Pixel(94, 1), 0u) << "the step ends at fill - 2";
  EXPECT_EQ(face->Pixel(0, 1), 0u);
  EXPECT_EQ(face->Pixel(1, 0), 0u);
  EXPECT_EQ(face->Pixel(1, 5), 0u) << "the step keeps its own height";
}

TEST(ProgressPaint, FillsPositionOverMaxOfItsWidthAndDrawsNoStepForTwoPixelsOrLess) {
  struct Case {
    int64_t min;
    int64_t position;
    int last_step_x;  // 0: no step
  };
  // On this 100 px bar, position p fills p px and the step covers x = 1 to p − 2, so position 3
  // draws only x = 1 and position 2 or 0 draws nothing. Min 50 with position 75 still ends at 73,
  // so the minimum does not shift the fill.
  const Case cases[] = {
      {0, 2, 0}, {0, 0, 0}, {0, 3, 1}, {0, 10, 8}, {50, 75, 73}, {0, 100, 98},
  };
  for (const Case& c : cases) {
    TZrProgress bar;
    bar.SetBounds(0, 0, 100, 30);
    bar.SetMin(c.min);
    bar.SetPosition(c.position);
    bar.SetStepImage(SolidImage(4, 4, 0xFF00C000));
    const std::unique_ptr<Image> face = Paint(bar, 110, 30);
    EXPECT_EQ(face->Pixel(1, 2), c.last_step_x > 0 ? 0xFF00C000 : 0u) << c.position;
    // The pixels checked are the first step pixel, the last one, and the empty one just after it;
    // std::max keeps the probe at x = 1 when no step is expected.
    EXPECT_EQ(face->Pixel(std::max(c.last_step_x, 1), 2), c.last_step_x > 0 ? 0xFF00C000 : 0u) << c.position;
    EXPECT_EQ(face->Pixel(c.last_step_x + 1, 2), 0u) << c.position;
  }
}

TEST(ProgressPaint, DrawsBorderAndTextOnlyWithAStepPicture) {
  TZrProgress bar;
  bar.SetBounds(5, 5, 80, 20);
  bar.SetFontColor(0x00FFFFFF);
  bar.SetPosition(50);
  bar.SetBorderImage(SolidImage(3, 2, 0xFF0000C0));
  // Without a step picture nothing is drawn, not even the border or text.
  EXPECT_FALSE(AnyDrawn(*Paint(bar, 100, 30))) << "no step picture: nothing at all";
  bar.SetStepImage(SolidImage(4, 4, 0xFF00C000));
  const std::unique_ptr<Image> face = Paint(bar, 100, 30);
  // The 3×2 border spans x 5 to 7 at the bar's corner, so the step starts at x = 8.
  EXPECT_EQ(face->Pixel(5, 5), 0xFF0000C0u) << "border at its own size at the bar's corner";
  EXPECT_EQ(face->Pixel(7, 6), 0xFF0000C0u);
  EXPECT_EQ(face->Pixel(8, 6), 0xFF00C000u) << "step beside it";
  EXPECT_TRUE(DrawnOnlyInside(*face, 5, 5, 80, 20));
  bool text = false;
  // Any ink along row 15 between x 20 and 69 counts as the percentage text.
  for (int x = 20; x < 70; ++x) text = text || face->Pixel(x, 15) != 0;
  EXPECT_TRUE(text) << "the percentage in the middle";
}

class ScrollbarPaint : public ::testing::Test {
protected:
  // A 20×100 bar at x = 10 with a track picture and 18×15 arrows, with a separate colour for
  // states 0 and 1 of each arrow. The upper arrow covers y 0 to 14 and the lower one y 85 to 99,
  // leaving a 70 px track.
  ScrollbarPaint() {
    bar_.SetBounds(10, 0, 20, 100);
    bar_.SetBackgroundImage(SolidImage(20, 5, 0xFF202020));
    for (int state = 0; state < 2; ++state) {
      bar_.SetTopArrowImage(state, SolidImage(18, 15, kSlotColors[state]));
      bar_.SetBottomArrowImage(state, SolidImage(18, 15, kSlotColors[2 + state]));
    }
  }

  TZrScrollbar bar_;
};

TEST_F(ScrollbarPaint, ShowsTheMiddleBandOfATallThumbUnscaled) {
  bar_.SetMax(50);  // PixelsPerUnit 1.4, a thumb of 10 units is 14 px long
  bar_.SetThumbImage(0, test::RowStripedImage(16, 40));
  bar_.SetPosition(10);  // the thumb starts 14 px below the upper arrow
  const std::unique_ptr<Image> face = Paint(bar_, 40, 100);
  // The 40-row thumb is drawn 14 px long from y = 29 and shows its rows 13 to 26. That band leaves
  // (40 − 14) / 2 = 13 rows off the top, drawn at one row per pixel.
  for (int j = 0; j < 14; ++j) EXPECT_EQ(face->Pixel(11, 15 + 14 + j), RowColor(13 + j)) << "thumb row " << j;
  // Rows 28 and 43 lie just above and just below the 14 px thumb.
  EXPECT_EQ(face->Pixel(11, 28), 0xFF202020u) << "track above the thumb";
  EXPECT_EQ(face->Pixel(11, 43), 0xFF202020u) << "track below the thumb";
  // x = 27 is past the 16 px thumb drawn from x = 11.
  EXPECT_EQ(face->Pixel(27, 30), 0xFF202020u) << "the thumb keeps its own width";
}

TEST_F(ScrollbarPaint, StretchesAShortThumbAndDrawsPartsWhereTheyBelong) {
  bar_.SetMax(50);
  bar_.SetThumbImage(0, test::RowStripedImage(16, 7));
  bar_.HitTest(95);  // lights the lower arrow
  const std::unique_ptr<Image> face = Paint(bar_, 40, 100);
  // The 7-row thumb is stretched to 14 px, so face row 15 + j shows thumb row j / 2, starting
  // right below the upper arrow.
  for (int j = 0; j < 14; ++j) EXPECT_EQ(face->Pixel(11, 15 + j), RowColor(j / 2)) << "thumb row " << j;
  EXPECT_EQ(face->Pixel(10, 50), 0xFF202020u) << "track stretched to the bar's height at its own width";
  EXPECT_EQ(face->Pixel(29, 50), 0xFF202020u);
  EXPECT_EQ(face->Pixel(30, 50), 0u);
  EXPECT_EQ(face->Pixel(11, 0), kSlotColors[0]) << "upper arrow at (Left + 1, Top)";
  EXPECT_EQ(face->Pixel(10, 0), 0xFF202020u);
  // y = 95 lies on the lower arrow (85 to 99), so HitTest lights it and its state-1 picture is
  // drawn from y 85 to 99.
  EXPECT_EQ(face->Pixel(11, 99), kSlotColors[3]) << "lit lower arrow flush with the bottom";
  EXPECT_EQ(face->Pixel(11, 85), kSlotColors[3]);
}

TEST_F(ScrollbarPaint, DrawsNoThumbWhenTheArrowsLeaveNoTrack) {
  bar_.SetTopArrowImage(0, SolidImage(18, 50, kSlotColors[0]));
  // This is a precondition: with a 50 px upper arrow, PixelsPerUnit is at or below zero, and then
  // no white thumb pixel may appear.
  ASSERT_LE(bar_.PixelsPerUnit(), 0.0f);
  bar_.SetThumbImage(0, SolidImage(16, 20, 0xFFFFFFFF));
  const std::unique_ptr<Image> face = Paint(bar_, 40, 100);
  for (uint32_t pixel : face->Pixels()) EXPECT_NE(pixel, 0xFFFFFFFFu);
}

TEST(HostPaint, DrawsInCreationOrderSkippingHiddenControls) {
  // A default WindowHandle is enough for the host to paint its controls.
  ControlHost host{WindowHandle()};
  TZrPicture& back = host.Create<TZrPicture>();
  TZrPicture& front = host.Create<TZrPicture>();
  back.SetImage(SolidImage(1, 1, 0xFF0000FF));
  back.SetBounds(0, 0, 6, 6);
  front.SetImage(SolidImage(1, 1, 0xFFFF0000));
  front.SetBounds(3, 3, 6, 6);
  for (bool front_visible : {true, false}) {
    front.SetVisible(front_visible);
    std::unique_ptr<Image> face = Image::Create(10, 10);
    Canvas canvas(*face);
    host.PaintControls(canvas);
    // Where the two overlap, (4, 4) takes the later-created front picture, or back when front is
    // hidden. (8, 8) lies only on front.
    EXPECT_EQ(face->Pixel(4, 4), front_visible ? 0xFFFF0000u : 0xFF0000FFu);
    EXPECT_EQ(face->Pixel(1, 1), 0xFF0000FFu);
    EXPECT_EQ(face->Pixel(8, 8), front_visible ? 0xFFFF0000u : 0u);
  }
}

}  // namespace
}  // namespace corvane
