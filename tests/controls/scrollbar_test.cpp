/*
 * Tests TZrScrollbar geometry and mouse handling: defaults, what a press does at each height, how
 * a drag turns pixels into whole units, hover lighting, range limits, and a bar too short for a
 * track. Through a host, it also checks the order of OnChanged and repaint requests. PixelsPerUnit
 * is the track length (height less both arrows) divided by Max, for example (100 − 30) / 100 =
 * 0.7.
 */
#include "controls/zr_scrollbar.h"

#include <gtest/gtest.h>

#include <string>

#include "control_fixtures.h"
#include "ui/messages.h"

namespace corvane {
namespace {

using test::HostedControlsTest;

// Counts OnChanged and remembers where the bar stood when it fired.
struct ChangeCounter {
  // The handler captures this, so the counter must outlive every event the bar fires. Reading
  // Position inside the handler shows the value already in place when OnChanged fires.
  explicit ChangeCounter(TZrScrollbar& bar) {
    bar.OnChanged = [this, &bar](TZrControl&) {
      ++count;
      last_position = bar.Position();
    };
  }
  int count = 0;
  // -1 means OnChanged never fired.
  int last_position = -1;
};

TEST(ScrollbarDefaults, GiveSevenTenthsOfAPixelPerUnit) {
  TZrScrollbar bar;
  EXPECT_EQ(bar.Width(), 20);
  EXPECT_EQ(bar.Height(), 100);
  EXPECT_EQ(bar.ArrowHeight(), 15);
  EXPECT_EQ(bar.PageSize(), 10);
  EXPECT_EQ(bar.Max(), 100);
  EXPECT_EQ(bar.Position(), 0);
  // 0.7 comes from a height of 100 less two 15-pixel arrows, spread over a Max of 100.
  EXPECT_FLOAT_EQ(bar.PixelsPerUnit(), 0.7f);
}

TEST(ScrollbarPress, StepsOnArrowsPagesOnTheTrackAndDragsOnTheThumb) {
  struct Case {
    int position;
    int y;
    int expected;
    int events;
    bool dragging;
  };
  // Defaults: arrows below 15 and above 85; thumb length round(10 × 0.7) = 7, from 15 + t to
  // 15 + t + 7 with t = round(position × 0.7).
  const Case cases[] = {
      {0, 5, 0, 0, false},    {0, 14, 0, 0, false},   {0, 90, 1, 1, false},   {0, 86, 1, 1, false},
      {0, 85, 10, 1, false},  {0, 23, 10, 1, false},  {0, 15, 0, 0, true},    {0, 22, 0, 0, true},
      {50, 49, 40, 1, false}, {50, 50, 50, 0, true},  {50, 57, 50, 0, true},  {50, 58, 60, 1, false},
      {84, 84, 90, 1, false}, {90, 99, 90, 0, false}, {5, 5, 4, 1, false},
  };
  // Take position 84. Then t = round(58.8) = 59 and the thumb spans 74 to 81. y 84 lies below the
  // thumb, so the bar pages down toward 94 but stops at Max − PageSize = 90, firing one event. At
  // 90 a bottom-arrow step has nowhere to go and fires nothing.
  for (const Case& c : cases) {
    TZrScrollbar bar;
    bar.SetPosition(c.position);
    ChangeCounter changes(bar);
    // An x of 3 lies inside the 20-pixel width, so only y picks the part.
    bar.OnMouseDown(bar, MouseButton::kLeft, 3, c.y);
    const std::string name = "position " + std::to_string(c.position) + " y " + std::to_string(c.y);
    EXPECT_EQ(bar.Position(), c.expected) << name;
    EXPECT_EQ(changes.count, c.events) << name;
    EXPECT_EQ(bar.Dragging(), c.dragging) << name;
  }
}

TEST(ScrollbarDrag, MovesByRoundedUnitsAndDropsWhatTheRoundingLeaves) {
  struct Move {
    int y;
    int position;
  };
  struct Case {
    const char* name;
    int height;  // PixelsPerUnit = (height - 30) / 100
    int press_y;
    std::vector<Move> moves;
  };
  // At 2.5 pixels per unit, two pixels are not yet a unit. The third pixel makes one unit and
  // moves the anchor to 23, so the leftover half pixel is lost. From 23, y 25 adds nothing and y
  // 26 adds the second unit.
  const Case cases[] = {
      {"0.7: 3 pixels give 4 units, 1 pixel gives 1", 100, 15, {{18, 4}, {19, 5}, {19, 5}, {18, 4}}},
      {"0.7: a move within 0.7 px of the anchor moves nothing", 100, 20, {{20, 0}}},
      {"2.5: 2 pixels give nothing, a third gives 1", 280, 20, {{22, 0}, {23, 1}, {25, 1}, {26, 2}}},
      {"2.5: back up past the anchor", 280, 20, {{30, 4}, {27, 3}, {15, 0}}},
      {"0.7: a long pull stops at Max - PageSize", 100, 15, {{300, 90}}},
  };
  for (const Case& c : cases) {
    TZrScrollbar bar;
    bar.SetHeight(c.height);
    bar.OnMouseDown(bar, MouseButton::kLeft, 3, c.press_y);
    ASSERT_TRUE(bar.Dragging()) << c.name;
    for (const Move& move : c.moves) {
      bar.OnMouseMove(bar, 3, move.y);
      EXPECT_EQ(bar.Position(), move.position) << c.name << " at y " << move.y;
    }
    // After the release, a move only hit-tests, so Position must stay where the drag left it.
    bar.OnMouseUp(bar, MouseButton::kLeft, 3, 0);
    EXPECT_FALSE(bar.Dragging()) << c.name;
    const int before = bar.Position();
    bar.OnMouseMove(bar, 3, c.press_y + 40);
    EXPECT_EQ(bar.Position(), before) << c.name << ": after the release a move only lights parts";
  }
}

TEST(ScrollbarHitTest, LightsThePartUnderThePointerButNotTheThumbsFirstRow) {
  struct Case {
    int y;
    int top;
    int bottom;
    int thumb;
  };
  // At position 0 the thumb spans 15 to 22. y 15 lights nothing, while 16 to 22 light the thumb.
  // 85 is the last track row, and 86 begins the lower arrow.
  const Case cases[] = {
      {0, 1, 0, 0},  {14, 1, 0, 0}, {15, 0, 0, 0}, {16, 0, 0, 1},
      {22, 0, 0, 1}, {23, 0, 0, 0}, {85, 0, 0, 0}, {86, 0, 1, 0},
  };
  for (const Case& c : cases) {
    TZrScrollbar bar;
    bar.HitTest(c.y);
    EXPECT_EQ(bar.TopArrowState(), c.top) << c.y;
    EXPECT_EQ(bar.BottomArrowState(), c.bottom) << c.y;
    EXPECT_EQ(bar.ThumbState(), c.thumb) << c.y;
  }
}

TEST(ScrollbarRange, MaxAndPageSizeIgnoreNonPositiveValuesAndPositionNeverGoesNegative) {
  TZrScrollbar bar;
  bar.SetPageSize(500);
  // A PageSize of 500 is cut to the current Max of 100.
  EXPECT_EQ(bar.PageSize(), 100);
  bar.SetMax(0);
  bar.SetPageSize(0);
  bar.SetMax(-3);
  EXPECT_EQ(bar.Max(), 100);
  EXPECT_EQ(bar.PageSize(), 100);
  bar.SetPageSize(2);
  bar.SetMax(50);
  // The scale is 70 / 50 = 1.4, so PageSize does not enter it.
  EXPECT_FLOAT_EQ(bar.PixelsPerUnit(), 1.4f);
  bar.SetPosition(1000);
  // 1000 stops at Max − PageSize = 50 − 2 = 48.
  EXPECT_EQ(bar.Position(), 48);

  // Max below the page: the upper bound would be negative; Position stays at 0.
  bar.SetPageSize(10);
  bar.SetMax(5);
  bar.SetPosition(3);
  EXPECT_EQ(bar.Position(), 0);
}

TEST(ScrollbarWithoutTrack, ArrowsStillStepAndNothingElseMoves) {
  struct Case {
    int height;
    int arrow_height;
    int press_y;
    int expected;
  };
  // Start at position 5 of Max 100, PageSize 10.
  const Case cases[] = {
      {30, 15, 5, 4},  {30, 15, 16, 6}, {30, 15, 15, 5},  // PixelsPerUnit 0: y 15 is in neither arrow
      {80, 40, 40, 5}, {80, 40, 10, 4}, {80, 40, 70, 6},  // arrows half the bar each
      {20, 15, 10, 4}, {20, 15, 19, 6},                   // negative: the zones overlap
  };
  for (const Case& c : cases) {
    TZrScrollbar bar;
    bar.SetHeight(c.height);
    // The picture's height becomes the arrow height. Two 40-pixel arrows on an 80-pixel bar leave
    // no track, and PixelsPerUnit comes out as 0.
    bar.SetTopArrowImage(0, test::SolidImage(18, c.arrow_height, 0xFF0000FF));
    ASSERT_LE(bar.PixelsPerUnit(), 0.0f);
    bar.SetPosition(5);
    bar.OnMouseDown(bar, MouseButton::kLeft, 3, c.press_y);
    EXPECT_FALSE(bar.Dragging()) << c.height << " " << c.press_y;
    // The sweep covers every row and five more past each end, showing that no move drags or lights
    // the thumb.
    for (int y = -5; y < c.height + 5; ++y) bar.OnMouseMove(bar, 3, y);
    bar.OnMouseUp(bar, MouseButton::kLeft, 3, 0);
    EXPECT_EQ(bar.Position(), c.expected) << c.height << " " << c.press_y;
    EXPECT_EQ(bar.ThumbState(), 0);
  }
}

class HostedScrollbar : public HostedControlsTest {
protected:
  // Created in the fixture's host, so the bar has a parent window and its changes post requests.
  TZrScrollbar& bar_ = host_.Create<TZrScrollbar>();
};

TEST_F(HostedScrollbar, ReportsTheChangeBeforeAskingForARepaint) {
  bool pending_when_changed = true;
  // If the flag is still false inside the handler, OnChanged ran before the repaint was requested.
  bar_.OnChanged = [&](TZrControl&) { pending_when_changed = host_.RecomposePending(); };
  PumpCompositions();
  bar_.SetPosition(3);
  EXPECT_FALSE(pending_when_changed);
  EXPECT_EQ(PumpCompositions(), 1);
  bar_.SetPosition(3);
  EXPECT_EQ(PumpCompositions(), 0) << "an unchanged position does nothing";
}

TEST_F(HostedScrollbar, HoverRepaintsOnlyOnChangeAndLeavingClearsWithOneRequest) {
  bar_.SetBounds(100, 200, 20, 100);
  PumpCompositions();
  // The bar starts at left 100 and top 200, so (105, 205) is five pixels into the upper arrow. The
  // new hover posts one request.
  Post(WM_MOUSEMOVE, 105, 205);  // upper arrow
  EXPECT_EQ(PumpCompositions(), 1);
  // The pointer is still over the upper arrow, so nothing changes and nothing is posted.
  Post(WM_MOUSEMOVE, 106, 206);
  EXPECT_EQ(PumpCompositions(), 0);
  EXPECT_EQ(bar_.TopArrowState(), 1);
  Post(WM_MOUSEMOVE, 5, 5);  // off the bar
  EXPECT_EQ(PumpCompositions(), 1);
  EXPECT_EQ(bar_.TopArrowState(), 0);
}

TEST_F(HostedScrollbar, ADragFollowsThePointerOutsideTheBarUntilTheRelease) {
  bar_.SetBounds(100, 200, 20, 100);
  // y 215 is row 15 of the bar, the thumb's first row. That row does not light on hover, but a
  // press there still starts a drag.
  Post(WM_LBUTTONDOWN, 105, 215);  // the thumb's first row
  // x 300 is far outside the bar, yet the drag follows y. Three pixels at 0.7 give 4 units.
  Post(WM_MOUSEMOVE, 300, 218);
  Post(WM_LBUTTONUP, 300, 218);
  // After the release this move leaves Position at 4.
  Post(WM_MOUSEMOVE, 105, 240);
  PumpCompositions();
  EXPECT_EQ(bar_.Position(), 4);
  EXPECT_FALSE(bar_.Dragging());
}

}  // namespace
}  // namespace corvane
