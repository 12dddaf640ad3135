/*
 * Tests the headless window system, which records what a screen window is asked to do instead of
 * drawing it. The fixture builds the system on the loop with a 1280 × 800 screen, plus a recording
 * window and a screen window it owns. The tests show that repeated moves and state changes each
 * send one message, that the record outlives its window, that boxes answer from a script and then
 * with OK, and that ending the application stops Run.
 */
#include "ui/headless/headless_window_system.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/messages.h"
#include "ui/post_message.h"
#include "ui/window.h"
#include "ui_test_support.h"

namespace corvane {
namespace {

using test::Received;

class HeadlessWindowSystemTest : public test::HeadlessLoopTest {
protected:
  // Members are built in this order, and screen_ needs both system_ and window_.
  HeadlessWindowSystem system_{loop_, {1280, 800}};
  Window window_{loop_, "kv Launcher - YY", Recorder()};
  std::unique_ptr<ScreenWindow> screen_ = system_.CreateScreenWindow(window_.Handle(), "kv Launcher - YY", "title");
};

TEST_F(HeadlessWindowSystemTest, MovesAndShowStateChangesReachTheWindowAsMessages) {
  screen_->Move({10, -20});
  // The second move to the same point sends nothing more; nor do the repeated Minimise and
  // Restore, as the three expected messages show.
  screen_->Move({10, -20});
  screen_->Minimise();
  screen_->Minimise();
  EXPECT_TRUE(screen_->IsMinimised());
  screen_->Restore();
  screen_->Restore();
  loop_.PumpPending();
  EXPECT_EQ(received_, (std::vector<Received>{{WM_MOVE, 0, PointParam(10, -20)},
                                              {WM_SIZE, SIZE_MINIMIZED, 0},
                                              {WM_SIZE, SIZE_RESTORED, 0}}));
  EXPECT_EQ(screen_->Position(), (PixelPoint{10, -20}));
}

TEST_F(HeadlessWindowSystemTest, RecordsTheLastFaceAndOutlivesItsWindow) {
  // This reference is read after screen_ is reset below, since the system keeps the record.
  const HeadlessScreenRecord& record = *system_.LastScreen();
  EXPECT_FALSE(record.visible) << "a new screen window is hidden";
  const std::vector<uint32_t> first(6, 0xFF000000u);
  const std::vector<uint32_t> second{1, 2, 3, 4};
  screen_->PushFace({3, 2, first});
  screen_->PushFace({2, 2, second});
  screen_->Show();
  screen_->SetShownInTaskbar(false);
  screen_.reset();
  EXPECT_EQ(record.face, second);
  EXPECT_EQ(record.client_size, (PixelSize{2, 2}));
  EXPECT_EQ(record.faces_pushed, 2);
  EXPECT_TRUE(record.visible);
  EXPECT_FALSE(record.shown_in_taskbar);
  EXPECT_TRUE(record.destroyed);
  EXPECT_EQ(record.class_name, "kv Launcher - YY");
}

TEST_F(HeadlessWindowSystemTest, BoxesTakeScriptedAnswersThenOk) {
  system_.ScriptBoxAnswer(MessageBoxAnswer::kClosed);
  EXPECT_EQ(system_.ShowMessageBox("a", "b", MessageBoxIcon::kError), MessageBoxAnswer::kClosed);
  EXPECT_EQ(system_.ShowMessageBox("c", "d", MessageBoxIcon::kWarning), MessageBoxAnswer::kOk);
  ASSERT_EQ(system_.Boxes().size(), 2u);
  EXPECT_EQ(system_.Boxes()[1].text, "c");
  EXPECT_EQ(system_.Boxes()[1].icon, MessageBoxIcon::kWarning);
}

TEST_F(HeadlessWindowSystemTest, EndingTheApplicationEndsTheLoop) {
  window_.SetTimer(1, 10);
  Window ender(loop_, "ender", [this](const Message&) { system_.EndApplication(); });
  PostMessage(ender.Handle(), WM_USER, 0, 0);
  loop_.Run();  // returns only because the handler ended the application
  EXPECT_EQ(system_.EndRequests(), 1);
}

}  // namespace
}  // namespace corvane
