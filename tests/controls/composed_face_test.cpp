/*
 * Drives a TZrButton on a headless hosted window only through posted mouse messages. After each
 * input it checks the colour composed at the button's centre, the click count, and that at most
 * one WM_RECOMPOSE was handled. Each state picture is a 1×1 colour, so the sampled pixel tells
 * which state is shown.
 */
#include <gtest/gtest.h>

#include <memory>

#include "control_fixtures.h"
#include "controls/zr_button.h"
#include "controls/zr_progress.h"
#include "gfx/canvas.h"
#include "ui/messages.h"
#include "ui/post_message.h"

namespace corvane {
namespace {

constexpr uint32_t kSlotColors[] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};

// A window whose face is composed from its controls on every WM_RECOMPOSE, as the launcher
// window does, driven only by posted messages.
class ComposedFace : public test::HostedControlsTest {
protected:
  // Bounds (10, 10) 20×10 cover x 10 to 29 and y 10 to 19, so (15, 15) and (16, 16) are on the
  // button and (35, 25) is off it. The first pump drains the compositions queued by setup.
  ComposedFace() {
    button_.SetBounds(10, 10, 20, 10);
    for (int slot = 0; slot < 4; ++slot) button_.SetStateImage(slot, test::SolidImage(1, 1, kSlotColors[slot]));
    button_.OnClick = [this](TZrControl&) { ++clicks_; };
    PumpCompositions();
  }

  void Input(uint32_t message, int x, int y) {
    Post(message, x, y);
    // Compositions are added up so that a step reports every one its input caused.
    composed_ += PumpCompositions();
  }

  uint32_t ButtonColor() {
    face_ = Image::Create(40, 30);
    Canvas canvas(*face_);
    host_.PaintControls(canvas);
    return face_->Pixel(15, 15);
  }

  TZrButton& button_ = host_.Create<TZrButton>();
  std::unique_ptr<Image> face_;
  int composed_ = 0;
  int clicks_ = 0;
};

TEST_F(ComposedFace, FollowsThePointerThroughHoverPressAndRelease) {
  struct Step {
    uint32_t message;
    int x;
    int y;
    uint32_t color;
    int clicks;
  };
  // Moving off while the left button is held keeps the pressed look, and releasing off the button
  // restores normal without a click. The right button changes neither the look nor the click
  // count, and leaving the window clears hover.
  const Step steps[] = {
      {WM_MOUSEMOVE, 15, 15, kSlotColors[1], 0},  {WM_LBUTTONDOWN, 15, 15, kSlotColors[2], 0},
      {WM_MOUSEMOVE, 35, 25, kSlotColors[2], 0},  {WM_LBUTTONUP, 35, 25, kSlotColors[0], 0},
      {WM_MOUSEMOVE, 16, 16, kSlotColors[1], 0},  {WM_LBUTTONDOWN, 16, 16, kSlotColors[2], 0},
      {WM_LBUTTONUP, 16, 16, kSlotColors[1], 1},  {WM_RBUTTONDOWN, 16, 16, kSlotColors[1], 1},
      {WM_RBUTTONUP, 16, 16, kSlotColors[1], 1},  {WM_MOUSELEAVE, 0, 0, kSlotColors[0], 1},
  };
  for (const Step& step : steps) {
    composed_ = 0;
    Input(step.message, step.x, step.y);
    EXPECT_EQ(ButtonColor(), step.color) << std::hex << step.message;
    EXPECT_EQ(clicks_, step.clicks) << std::hex << step.message;
    EXPECT_LE(composed_, 1) << "one composition per input at most";
  }
}

TEST_F(ComposedFace, ManyChangesBetweenTwoPassesGiveOneFaceShowingTheLast) {
  TZrProgress& bar = host_.Create<TZrProgress>();
  PumpCompositions();
  // The window's refresh timer copies stored values into the bars; many changes, one face.
  for (int64_t position = 1; position <= 60; ++position) bar.SetPosition(position);
  button_.SetHover(true);
  // Sixty progress changes plus a hover change, all made before one pump, give exactly one
  // composition, and the face shows the final hover state.
  EXPECT_EQ(PumpCompositions(), 1);
  EXPECT_EQ(ButtonColor(), kSlotColors[1]);
}

}  // namespace
}  // namespace corvane
