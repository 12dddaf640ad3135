#pragma once

#include <compare>
#include <cstdint>

namespace corvane {

// Names a window without pointing at it. Ids are never reused within a process, so a handle
// kept after its window was destroyed finds nothing instead of a newer window. The null handle
// names no window.
class WindowHandle {
public:
  constexpr WindowHandle() = default;
  constexpr explicit WindowHandle(uint64_t id) : id_(id) {}

  constexpr uint64_t Id() const { return id_; }
  constexpr explicit operator bool() const { return id_ != 0; }
  friend constexpr auto operator<=>(WindowHandle, WindowHandle) = default;

private:
  uint64_t id_ = 0;
};

}  // namespace corvane
