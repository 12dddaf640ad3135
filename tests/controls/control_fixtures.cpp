/*
 * Builds the shared control fixtures: opaque solid and row-striped pictures, and a
 * RecordingControl whose overrides run the base TZrControl handler and then log the event as text.
 * It also holds the HostedControlsTest message handler, which counts WM_RECOMPOSE and hands every
 * other message to the host's mouse routing. PumpCompositions drains the loop and returns that
 * count.
 */
#include "control_fixtures.h"

#include <algorithm>

#include "ui/messages.h"
#include "ui/post_message.h"

namespace corvane::test {

std::unique_ptr<Image> SolidImage(int width, int height, uint32_t argb) {
  std::unique_ptr<Image> image = Image::Create(width, height);
  std::ranges::fill(image->Pixels(), argb);
  return image;
}

// (row + 1) × 0x010305 grows with row and stays below 2^24 up to row 252, so those rows get
// distinct opaque colours; row 0 gives 0xFF010305.
uint32_t RowColor(int row) { return 0xFF000000u | static_cast<uint32_t>(row + 1) * 0x010305u; }

std::unique_ptr<Image> RowStripedImage(int width, int height) {
  std::unique_ptr<Image> image = Image::Create(width, height);
  for (int y = 0; y < height; ++y) std::ranges::fill(image->Row(y), RowColor(y));
  return image;
}

void RecordingControl::MouseDown(MouseButton button, int x, int y) {
  // The base runs first, so its handlers and state changes happen before the entry is logged.
  TZrControl::MouseDown(button, x, y);
  events.push_back(std::string(button == MouseButton::kLeft ? "ldown " : "rdown ") + std::to_string(x) + "," +
                   std::to_string(y));
}

void RecordingControl::MouseMove(int x, int y) {
  TZrControl::MouseMove(x, y);
  events.push_back("move " + std::to_string(x) + "," + std::to_string(y));
}

void RecordingControl::MouseUp(MouseButton button, int x, int y) {
  TZrControl::MouseUp(button, x, y);
  events.push_back(std::string(button == MouseButton::kLeft ? "lup " : "rup ") + std::to_string(x) + "," +
                   std::to_string(y));
}

void RecordingControl::Click() {
  TZrControl::Click();
  events.emplace_back("click");
}

void RecordingControl::MouseEnter() {
  TZrControl::MouseEnter();
  events.emplace_back("enter");
}

void RecordingControl::MouseLeave() {
  TZrControl::MouseLeave();
  events.emplace_back("leave");
}

void HostedControlsTest::OnMessage(const Message& message) {
  if (message.message == WM_RECOMPOSE) {
    // The host is told the request was handled, and each request's wparam is kept in arrival
    // order.
    host_.RecomposeHandled();
    ++compositions_;
    recompose_ids_.push_back(message.wparam);
    return;
  }
  host_.HandleMouseMessage(message);
}

int HostedControlsTest::PumpCompositions() {
  compositions_ = 0;
  recompose_ids_.clear();
  // A recompose request made while a message is handled is queued behind it.
  while (loop_.PumpPending() > 0) {
  }
  return compositions_;
}

void HostedControlsTest::Post(uint32_t message, int x, int y) {
  ASSERT_TRUE(PostMessage(window_.Handle(), message, 0, PointParam(x, y)));
}

}  // namespace corvane::test
