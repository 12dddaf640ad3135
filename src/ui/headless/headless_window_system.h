#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ui/message_loop.h"
#include "ui/window_system.h"

namespace corvane {

// What was done to one headless screen window, kept after the window is gone so tests read it back.
struct HeadlessScreenRecord {
  WindowHandle input_target;
  std::string class_name;
  std::string title;
  std::vector<uint32_t> face;  // the last face pushed, as FaceView describes it
  PixelSize client_size;
  PixelPoint position;
  bool visible = false;
  bool minimised = false;
  bool shown_in_taskbar = true;
  bool destroyed = false;
  int faces_pushed = 0;
  int presents = 0;
  int move_drags = 0;
};

struct HeadlessMessageBox {
  std::string text;
  std::string caption;
  MessageBoxIcon icon;
  MessageBoxAnswer answer;
};

// A window system without a display: it records what the window logic did, answers message boxes
// from a script (OK when the script is empty) and ends the application by asking the loop to quit.
// Moves and minimise/restore post the same messages a display back end posts.
class HeadlessWindowSystem final : public WindowSystem {
public:
  explicit HeadlessWindowSystem(MessageLoop& loop, PixelSize screen = {1920, 1080});

  PixelSize ScreenSize() const override { return screen_; }
  std::unique_ptr<ScreenWindow> CreateScreenWindow(WindowHandle input_target, std::string_view class_name,
                                                   std::string_view title) override;
  MessageBoxAnswer ShowMessageBox(std::string_view text, std::string_view caption,
                                  MessageBoxIcon icon) override;
  void EndApplication() override;

  void ScriptBoxAnswer(MessageBoxAnswer answer) { scripted_answers_.push_back(answer); }
  // The player minimises or restores the last screen window (from its taskbar entry, say).
  void SetMinimisedByUser(bool minimised);
  const std::vector<HeadlessMessageBox>& Boxes() const { return boxes_; }
  int EndRequests() const { return end_requests_; }
  // The screen window created last, also after it is gone; none before the first.
  const HeadlessScreenRecord* LastScreen() const;

private:
  MessageLoop& loop_;
  const PixelSize screen_;
  std::deque<MessageBoxAnswer> scripted_answers_;
  std::vector<HeadlessMessageBox> boxes_;
  int end_requests_ = 0;
  std::vector<std::shared_ptr<HeadlessScreenRecord>> screens_;
};

}  // namespace corvane
