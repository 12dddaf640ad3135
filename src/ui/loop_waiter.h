#pragma once

#include <cstdint>
#include <optional>

namespace corvane {

// How a message loop's thread sleeps until there is work: the part of the loop that each
// window-system back end provides (headless: a condition variable; a GUI back end: one turn of
// its own event loop, which also handles that system's events meanwhile).
class LoopWaiter {
public:
  virtual ~LoopWaiter() = default;

  // Loop thread. Returns after Wake, or after timeout_ms (no limit when empty), whichever is first.
  // May return early; the loop checks again.
  virtual void Wait(std::optional<uint32_t> timeout_ms) = 0;
  // Any thread. Makes the current Wait, or the next one if none is waiting, return at once.
  virtual void Wake() = 0;
};

}  // namespace corvane
