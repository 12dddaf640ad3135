/*
 * Tracks the pointer's visit to a zone button and decides when its round-trip hint appears,
 * changes and goes. PointerAt and Leave record which button the pointer is on and where it rests.
 * Tick turns the current time and text into the shown state and reports when a redraw is needed,
 * and Draw paints the box from that state. Tick must be called repeatedly with the current time
 * for the hint to appear or expire; PointerAt alone never shows it.
 */
#include "window/zone_hint.h"

#include <algorithm>

#include "platform/codepage.h"

namespace corvane {
namespace {

constexpr uint32_t kHintBackground = 0xFF008000;  // green
constexpr uint32_t kHintBorder = 0xFF000000;
constexpr int kHintHeight = 18;
constexpr int kHintCharWidth = 6;  // 宋体 9 pt digits and letters
constexpr int kHintPadding = 4;
// Below the pointer, as the system places its hints.
constexpr int kHintBelowPointer = 20;

}  // namespace

// A negative latency means unknown and gives the empty text, which Tick treats as nothing to show;
// 35 gives "35ms".
std::u16string LatencyHintText(int32_t latency_ms) {
  if (latency_ms < 0) return {};
  return Utf8ToWide(std::to_string(latency_ms) + "ms");
}

void ZoneHint::PointerAt(const TZrControl* button, int x, int y, uint32_t now) {
  // A different button, including coming back after Leave set it to null, starts a fresh visit:
  // the hint is hidden and a past expiry is forgotten.
  if (button != button_) {
    button_ = button;
    shown_ = false;
    expired_ = false;
  }
  // Once shown, the hint stays where it appeared while the pointer moves on the button.
  if (shown_) return;
  x_ = x;
  y_ = y;
  // Each move before the hint shows restarts the rest timer, so the hint waits for the pointer to
  // be still for kHintRestMs.
  rest_since_ = now;
}

void ZoneHint::Leave(const TZrControl* button) {
  // A leave for a button other than the current one is stale and ignored, so it cannot cancel a
  // newer hover.
  if (button != button_) return;
  button_ = nullptr;
}

bool ZoneHint::Tick(uint32_t now, const std::u16string& text) {
  // With no button or no text the hint hides; expired_ is kept while the pointer stays on the
  // button, so the hint does not return when the text does, and is cleared only once the pointer
  // has left.
  if (button_ == nullptr || text.empty()) {
    const bool was_shown = shown_;
    shown_ = false;
    if (button_ == nullptr) expired_ = false;
    return was_shown;
  }
  if (!shown_) {
    if (expired_ || now - rest_since_ < kHintRestMs) return false;
    shown_ = true;
    shown_at_ = now;
    text_ = text;
    return true;
  }
  // After kHintShowMs the hint goes, and expired_ keeps it away until the pointer leaves or moves
  // to another button.
  if (now - shown_at_ >= kHintShowMs) {
    shown_ = false;
    expired_ = true;
    return true;
  }
  // While shown, only a change of text needs a redraw: "35ms" becoming "36ms" returns true.
  if (text == text_) return false;
  text_ = text;
  return true;
}

void ZoneHint::Draw(Canvas& canvas, int face_width) const {
  if (!shown_) return;
  // The width comes from a fixed width per character: "35ms" is 4 × 6 + 2 × 4 = 32 px.
  const int width = kHintCharWidth * static_cast<int>(text_.size()) + 2 * kHintPadding;
  // Clamped to stay on the face: with a face 300 wide, a 32 px box and x 290, left is 268; it is
  // never negative, even when the box is wider than the face.
  const int left = std::max(0, std::min(x_, face_width - width));
  const RectF box{static_cast<float>(left), static_cast<float>(y_ + kHintBelowPointer), static_cast<float>(width),
                  static_cast<float>(kHintHeight)};
  canvas.FillRect(box, kHintBorder);
  canvas.FillRect({box.x + 1, box.y + 1, box.width - 2, box.height - 2}, kHintBackground);
  TextStyle style;
  style.argb = 0xFFFFFFFF;
  style.horizontal = TextAlign::kCenter;
  canvas.DrawText(text_, box, style);
}

}  // namespace corvane
