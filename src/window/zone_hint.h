#pragma once

#include <cstdint>
#include <string>

#include "controls/zr_control.h"
#include "gfx/canvas.h"

namespace corvane {

inline constexpr uint32_t kHintRestMs = 100;
inline constexpr uint32_t kHintShowMs = 5000;

// The round-trip hint of a zone button, drawn by the window over its face: it appears once the
// pointer has rested on the button for 100 ms, shows the text of the moment ("35ms"), and goes
// after 5 s, when the pointer leaves, or when the server has no round trip to show any more.
class ZoneHint {
public:
  // The pointer came onto a zone button, or moved on it; x, y in window coordinates.
  void PointerAt(const TZrControl* button, int x, int y, uint32_t now);
  void Leave(const TZrControl* button);
  // The button the pointer is on; null when none.
  const TZrControl* Button() const { return button_; }
  // Applies the time and the hovered server's text (empty: nothing to show). True when what is
  // drawn changed.
  bool Tick(uint32_t now, const std::u16string& text);
  bool Shown() const { return shown_; }
  const std::u16string& Text() const { return text_; }
  void Draw(Canvas& canvas, int face_width) const;

private:
  const TZrControl* button_ = nullptr;
  int x_ = 0;
  int y_ = 0;
  uint32_t rest_since_ = 0;
  uint32_t shown_at_ = 0;
  bool shown_ = false;
  // Shown for its full time during this visit: not again until the pointer comes back.
  bool expired_ = false;
  std::u16string text_;
};

// "35ms" for a round trip of 35 ms; empty while it is unknown.
std::u16string LatencyHintText(int32_t latency_ms);

}  // namespace corvane
