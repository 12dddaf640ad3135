/*
 * Checks which draw state TZrButton and TZrCheckBox show for the enabled, pressed, hover and
 * checked flags. It also checks how mouse calls press and click them, and how SplitGlyphStrip cuts
 * a four-frame strip into the four state pictures. State is set straight through setters and
 * MouseDown, without a host, so each case starts from a freshly built control.
 */
#include "controls/zr_button.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "control_fixtures.h"

namespace corvane {
namespace {

struct Look {
  bool enabled;
  bool down;
  bool hover;
  bool checked;
};

// Enabled is set before the press, so a disabled look still receives MouseDown and the case shows
// that disabled wins over it. Only the left button presses.
void Apply(TZrButton& button, const Look& look) {
  button.SetEnabled(look.enabled);
  button.SetHover(look.hover);
  button.SetChecked(look.checked);
  if (look.down) button.MouseDown(MouseButton::kLeft, 1, 1);
}

TEST(ButtonDrawState, FollowsEnabledDownHoverAndForTheCheckBoxChecked) {
  struct Case {
    Look look;
    int button;
    int check_box;
  };
  // As the cases show, both controls give 3 whenever disabled and 2 when pressed, even under the
  // pointer. The plain button gives 1 for hover and ignores Checked, while the check box gives 2
  // whenever checked and never shows hover.
  const Case cases[] = {
      {{true, false, false, false}, 0, 0},  {{true, false, true, false}, 1, 0},
      {{true, true, false, false}, 2, 2},   {{true, true, true, false}, 2, 2},
      {{true, false, false, true}, 0, 2},   {{true, false, true, true}, 1, 2},
      {{false, false, false, false}, 3, 3}, {{false, true, true, true}, 3, 3},
  };
  for (const Case& c : cases) {
    TZrButton button;
    TZrCheckBox check_box;
    Apply(button, c.look);
    Apply(check_box, c.look);
    const std::string name = "enabled " + std::to_string(c.look.enabled) + " down " + std::to_string(c.look.down) +
                             " hover " + std::to_string(c.look.hover) + " checked " + std::to_string(c.look.checked);
    EXPECT_EQ(button.GetDrawState(), c.button) << name;
    EXPECT_EQ(check_box.GetDrawState(), c.check_box) << name;
  }
}

TEST(ButtonMouse, OnlyTheLeftButtonPressesAndEveryClickFlipsChecked) {
  TZrButton button;
  button.MouseDown(MouseButton::kRight, 3, 3);
  EXPECT_FALSE(button.Down());
  EXPECT_EQ(button.GetDrawState(), TZrButton::kNormal);
  button.MouseUp(MouseButton::kRight, 3, 3);

  bool seen_checked = false;
  // The handler reads Checked, which shows that Click flips it before OnClick runs.
  button.OnClick = [&](TZrControl&) { seen_checked = button.Checked(); };
  button.MouseDown(MouseButton::kLeft, 3, 3);
  EXPECT_TRUE(button.Down());
  button.MouseUp(MouseButton::kLeft, 3, 3);
  // MouseUp alone does not click: Click is called separately here. Had MouseUp also clicked,
  // Checked would have flipped twice and read false below.
  button.Click();
  EXPECT_FALSE(button.Down());
  EXPECT_TRUE(button.Checked()) << "a plain button flips Checked though its look never shows it";
  EXPECT_TRUE(seen_checked) << "the handler sees the new value";
  button.Click();
  EXPECT_FALSE(button.Checked());

  button.MouseEnter();
  EXPECT_TRUE(button.Hover());
  button.MouseLeave();
  EXPECT_FALSE(button.Hover());
}

TEST(SplitGlyphStrip, CutsFourEqualFramesAndLeavesNoneWhenTooSmall) {
  struct Case {
    int width;
    int height;
    bool horizontal;
    int frame_width;  // 0: no frames
    int frame_height;
  };
  // A frame is a quarter of the strip's length and its full width across. A strip 123 wide gives
  // 30 px frames and drops the 3 leftover columns, 4×1 gives 1×1 frames, and any length under 4
  // gives no frames at all.
  const Case cases[] = {
      {120, 30, true, 30, 30}, {123, 30, true, 30, 30}, {30, 120, false, 30, 30}, {30, 123, false, 30, 30},
      {4, 1, true, 1, 1},      {3, 30, true, 0, 0},     {30, 3, false, 0, 0},     {1, 1, true, 0, 0},
  };
  for (const Case& c : cases) {
    // Frame i of the strip is filled with colour i, so each slot shows where it was cut.
    const uint32_t colors[] = {0xFF110000, 0xFF002200, 0xFF000033, 0xFF444444};
    std::unique_ptr<Image> strip = Image::Create(c.width, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        // std::max keeps the divisor at least 1 for strips shorter than 4, and std::min sends
        // leftover columns past the fourth frame to colour 3.
        const int along = c.horizontal ? x / std::max(1, c.width / 4) : y / std::max(1, c.height / 4);
        strip->Row(y)[static_cast<size_t>(x)] = colors[std::min(along, 3)];
      }
    }
    TZrButton button;
    // The slots are filled first, so a strip too small to cut shows that the old pictures are
    // released rather than kept.
    for (int i = 0; i < 4; ++i) button.SetStateImage(i, test::SolidImage(5, 5, 0xFFFFFFFF));
    button.SplitGlyphStrip(*strip, c.horizontal);
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
    for (int i = 0; i < 4; ++i) {
      const Image* frame = button.StateImage(i);
      if (c.frame_width == 0) {
        EXPECT_EQ(frame, nullptr) << name << " slot " << i << ": the old picture is released too";
        continue;
      }
      ASSERT_NE(frame, nullptr) << name;
      EXPECT_EQ(frame->Width(), c.frame_width) << name;
      EXPECT_EQ(frame->Height(), c.frame_height) << name;
      EXPECT_EQ(frame->Pixel(0, 0), colors[i]) << name << " slot " << i;
      EXPECT_EQ(frame->Pixel(c.frame_width - 1, c.frame_height - 1), colors[i]) << name << " slot " << i;
    }
  }
}

// A name that resolves to no file is still stored, and the existing state pictures stay untouched.
TEST(ButtonGlyph, ANameThatFindsNoFileIsStoredAndChangesNothingElse) {
  TZrButton button;
  button.SetStateImage(0, test::SolidImage(5, 5, 0xFFFFFFFF));
  const Image* before = button.StateImage(0);
  button.SetButtonGlyph("no such glyph file.png");
  EXPECT_EQ(button.ButtonGlyph(), "no such glyph file.png");
  EXPECT_EQ(button.StateImage(0), before);
}

}  // namespace
}  // namespace corvane
