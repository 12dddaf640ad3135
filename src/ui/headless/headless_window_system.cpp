/*
 * Implements the headless window system, where each screen window writes into a
 * HeadlessScreenRecord shared with the window system. Tests can therefore read the record after
 * the window is destroyed. Moves and minimise changes post WM_MOVE and WM_SIZE to the window's
 * input target through PostMessage, as a display back end would. Message boxes take their answers
 * from a queue, and EndApplication counts its calls and asks the loop to quit.
 */
#include "ui/headless/headless_window_system.h"

#include <utility>

#include "ui/messages.h"
#include "ui/post_message.h"

namespace corvane {
namespace {

// Posts only on a real change, so minimising twice posts one WM_SIZE. The window's own Minimise
// and Restore share this with the player-driven SetMinimisedByUser.
void PostMinimised(HeadlessScreenRecord& record, bool minimised) {
  if (record.minimised == minimised) return;
  record.minimised = minimised;
  PostMessage(record.input_target, WM_SIZE, minimised ? SIZE_MINIMIZED : SIZE_RESTORED, 0);
}

class HeadlessScreenWindow final : public ScreenWindow {
public:
  explicit HeadlessScreenWindow(std::shared_ptr<HeadlessScreenRecord> record) : record_(std::move(record)) {}
  // The window system still holds the record, so marking it destroyed lets tests see that this
  // window is gone.
  ~HeadlessScreenWindow() override { record_->destroyed = true; }
  HeadlessScreenWindow(const HeadlessScreenWindow&) = delete;
  HeadlessScreenWindow& operator=(const HeadlessScreenWindow&) = delete;

  void PushFace(const FaceView& face) override {
    // Keeps a copy of the pixels and takes the client size from the face, so ClientSize reports
    // the size of the last face pushed.
    record_->face.assign(face.pixels.begin(), face.pixels.end());
    record_->client_size = {face.width, face.height};
    ++record_->faces_pushed;
  }
  PixelSize ClientSize() const override { return record_->client_size; }

  PixelPoint Position() const override { return record_->position; }
  void Move(PixelPoint top_left) override {
    // Moving to the same position posts nothing. Otherwise lParam packs the new corner, e.g. (-5,
    // 10) becomes 0x000AFFFB.
    if (record_->position == top_left) return;
    record_->position = top_left;
    Post(WM_MOVE, 0, PointParam(top_left.x, top_left.y));
  }

  // Show and Hide only change the flag and post nothing, unlike Move and the minimise calls.
  void Show() override { record_->visible = true; }
  void Hide() override { record_->visible = false; }
  bool IsVisible() const override { return record_->visible; }

  void Minimise() override { PostMinimised(*record_, true); }
  void Restore() override { PostMinimised(*record_, false); }
  bool IsMinimised() const override { return record_->minimised; }
  // Present, taskbar and drag requests are only recorded, as counts or a flag, for tests to check.
  void Present() override { ++record_->presents; }
  void SetShownInTaskbar(bool shown) override { record_->shown_in_taskbar = shown; }
  void BeginMoveDrag() override { ++record_->move_drags; }

private:
  void Post(uint32_t message, MessageParam wparam, MessageParam lparam) {
    PostMessage(record_->input_target, message, wparam, lparam);
  }

  std::shared_ptr<HeadlessScreenRecord> record_;
};

}  // namespace

HeadlessWindowSystem::HeadlessWindowSystem(MessageLoop& loop, PixelSize screen) : loop_(loop), screen_(screen) {}

std::unique_ptr<ScreenWindow> HeadlessWindowSystem::CreateScreenWindow(WindowHandle input_target,
                                                                       std::string_view class_name,
                                                                       std::string_view title) {
  auto record = std::make_shared<HeadlessScreenRecord>();
  record->input_target = input_target;
  record->class_name = class_name;
  record->title = title;
  // This reference keeps the record alive after the window is destroyed, for LastScreen and
  // SetMinimisedByUser.
  screens_.push_back(record);
  return std::make_unique<HeadlessScreenWindow>(std::move(record));
}

MessageBoxAnswer HeadlessWindowSystem::ShowMessageBox(std::string_view text, std::string_view caption,
                                                      MessageBoxIcon icon) {
  // Each box takes the oldest scripted answer, or OK when none is left. For example, scripting
  // kClosed once makes the first box answer kClosed and the second kOk.
  MessageBoxAnswer answer = MessageBoxAnswer::kOk;
  if (!scripted_answers_.empty()) {
    answer = scripted_answers_.front();
    scripted_answers_.pop_front();
  }
  boxes_.push_back(HeadlessMessageBox{std::string(text), std::string(caption), icon, answer});
  return answer;
}

void HeadlessWindowSystem::EndApplication() {
  ++end_requests_;
  loop_.RequestQuit();
}

void HeadlessWindowSystem::SetMinimisedByUser(bool minimised) {
  // Does nothing before the first screen window exists; afterwards it acts on the newest record
  // even when that window is destroyed.
  if (!screens_.empty()) PostMinimised(*screens_.back(), minimised);
}

const HeadlessScreenRecord* HeadlessWindowSystem::LastScreen() const {
  return screens_.empty() ? nullptr : screens_.back().get();
}

}  // namespace corvane
