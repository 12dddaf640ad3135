/*
 * Checks how ControlHost routes mouse messages to two overlapping RecordingControls: which one a
 * point hits, and how a press captures the mouse until its release. It also checks when a click
 * follows and when enter and leave are sent. Handle calls the host directly and returns whether a
 * control took the message, while Send posts through the window's loop and pumps it. Events are
 * logged in each control's own coordinates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_fixtures.h"
#include "ui/messages.h"

namespace corvane {
namespace {

using test::HostedControlsTest;
using test::RecordingControl;
using Events = std::vector<std::string>;

class MouseRouting : public HostedControlsTest {
protected:
  // a at (10, 10) 40 × 40, b over its lower right part at (30, 30) 40 × 40.
  MouseRouting() {
    a_.SetBounds(10, 10, 40, 40);
    b_.SetBounds(30, 30, 40, 40);
  }

  bool Handle(uint32_t message, int x, int y) {
    // Calling the host directly, without the queue, lets the routing result be checked.
    return host_.HandleMouseMessage(Message{window_.Handle(), message, 0, PointParam(x, y), nullptr});
  }

  void Send(uint32_t message, int x, int y) {
    Post(message, x, y);
    loop_.PumpPending();
  }

  RecordingControl& a_ = host_.Create<RecordingControl>();
  RecordingControl& b_ = host_.Create<RecordingControl>();
};

TEST_F(MouseRouting, TheLastCreatedVisibleEnabledControlTakesThePoint) {
  struct Case {
    const char* name;
    bool b_visible;
    bool b_enabled;
    int x;
    int y;
    TZrControl* expected;
  };
  // b covers x and y 30 to 69, so (70, 69) is past its right edge and (69, 69) is its last pixel.
  // A hidden or disabled b lets (35, 35) fall through to a beneath it.
  const Case cases[] = {
      {"overlap goes to the later control", true, true, 35, 35, &b_},
      {"only a", true, true, 15, 15, &a_},
      {"a hidden control never takes the mouse", false, true, 35, 35, &a_},
      {"a disabled control lets it through", true, false, 35, 35, &a_},
      {"right and bottom edges are outside", true, true, 70, 69, nullptr},
      {"last pixel inside", true, true, 69, 69, &b_},
      {"no control", true, true, 5, 5, nullptr},
  };
  for (const Case& c : cases) {
    b_.SetVisible(c.b_visible);
    b_.SetEnabled(c.b_enabled);
    a_.events.clear();
    b_.events.clear();
    const bool taken = Handle(WM_LBUTTONDOWN, c.x, c.y);
    Handle(WM_LBUTTONUP, c.x, c.y);
    EXPECT_EQ(taken, c.expected != nullptr) << c.name;
    // A click as the last event shows that both press and release landed on that control.
    EXPECT_EQ(!a_.events.empty() && a_.events.back() == "click", c.expected == &a_) << c.name;
    EXPECT_EQ(!b_.events.empty() && b_.events.back() == "click", c.expected == &b_) << c.name;
    // Leaving the window clears hover, so the next case starts with no control entered.
    Handle(WM_MOUSELEAVE, 0, 0);
  }
}

TEST_F(MouseRouting, CaptureAndClickRules) {
  struct Step {
    uint32_t message;
    int x;
    int y;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Events a;
    Events b;
  };
  // Control coordinates subtract the control's origin: (15, 15) on a at (10, 10) is 5,5, and (60,
  // 60) is 50,50. While a holds the capture, controls still get enter and leave as the pointer
  // crosses them, but moves and releases go to a. A release off a gives no click.
  const Case cases[] = {
      {"press and release on a: a click after the release",
       {{WM_LBUTTONDOWN, 15, 15}, {WM_LBUTTONUP, 16, 17}},
       {"enter", "ldown 5,5", "lup 6,7", "click"},
       {}},
      {"press on a, release on b: no click, the release goes to a",
       {{WM_LBUTTONDOWN, 15, 15}, {WM_MOUSEMOVE, 60, 60}, {WM_LBUTTONUP, 60, 60}},
       {"enter", "ldown 5,5", "leave", "move 50,50", "lup 50,50"},
       {"enter"}},
      {"moves while captured reach a in its own coordinates, even left of it",
       {{WM_LBUTTONDOWN, 15, 15}, {WM_MOUSEMOVE, 2, 3}, {WM_MOUSEMOVE, 20, 20}, {WM_LBUTTONUP, 20, 20}},
       {"enter", "ldown 5,5", "leave", "move -8,-7", "enter", "move 10,10", "lup 10,10", "click"},
       {}},
      {"the right button captures but never clicks",
       {{WM_RBUTTONDOWN, 15, 15}, {WM_MOUSEMOVE, 60, 60}, {WM_RBUTTONUP, 15, 15}},
       {"enter", "rdown 5,5", "leave", "move 50,50", "enter", "rup 5,5"},
       {"enter", "leave"}},
      {"a second button goes to the captured control",
       {{WM_LBUTTONDOWN, 15, 15}, {WM_RBUTTONDOWN, 60, 60}, {WM_LBUTTONUP, 60, 60}, {WM_RBUTTONUP, 60, 60}},
       {"enter", "ldown 5,5", "leave", "rdown 50,50", "lup 50,50", "rup 50,50"},
       {"enter"}},
      {"a press on no control keeps the controls out until its release",
       {{WM_LBUTTONDOWN, 5, 5}, {WM_MOUSEMOVE, 15, 15}, {WM_LBUTTONUP, 15, 15}, {WM_MOUSEMOVE, 16, 15}},
       {"enter", "move 6,5"},
       {}},
      {"a release without a press goes to the control under the pointer, without a click",
       {{WM_LBUTTONUP, 15, 15}},
       {"enter", "lup 5,5"},
       {}},
      {"leaving the window leaves the control",
       {{WM_MOUSEMOVE, 35, 35}, {WM_MOUSEMOVE, 36, 35}, {WM_MOUSELEAVE, 0, 0}},
       {},
       {"enter", "move 5,5", "move 6,5", "leave"}},
  };
  for (const Case& c : cases) {
    a_.events.clear();
    b_.events.clear();
    for (const Step& step : c.steps) Send(step.message, step.x, step.y);
    EXPECT_EQ(a_.events, c.a) << c.name;
    EXPECT_EQ(b_.events, c.b) << c.name;
    // Each case ends outside the window, so no control stays entered into the next.
    Send(WM_MOUSELEAVE, 0, 0);
  }
}

TEST_F(MouseRouting, AControlHiddenByItsPressHandlerGetsTheReleaseButNoClick) {
  // The handler hides a during its own press. The host then sends leave, still delivers the
  // release, and gives no click.
  a_.OnMouseDown = [](TZrControl& sender, MouseButton, int, int) { sender.SetVisible(false); };
  Send(WM_LBUTTONDOWN, 15, 15);
  Send(WM_LBUTTONUP, 15, 15);
  EXPECT_EQ(a_.events, (Events{"enter", "ldown 5,5", "leave", "lup 5,5"}));
}

}  // namespace
}  // namespace corvane
