#pragma once

#include <cstdint>

#include "ui/message.h"

namespace corvane {

// Message numbers of the launcher window. Other threads, a second start of the launcher and the
// skinned controls only ever post these; none of them waits for an answer.
inline constexpr uint32_t WM_USER = 0x400;

// A second start of launcher.exe wakes the running one. wParam 0, lParam 0.
inline constexpr uint32_t WM_SHOWLAUNCHER = WM_USER + 1;
// Progress of the current item: wParam position, lParam maximum.
inline constexpr uint32_t WM_ITEMPROGRESS = WM_USER + 101;
// Progress of the whole run: wParam position, lParam maximum.
inline constexpr uint32_t WM_TOTALPROGRESS = WM_USER + 102;
// wParam bytes received of the current file, lParam milliseconds since its download started.
inline constexpr uint32_t WM_SPEED = WM_USER + 103;
// Last message of an update run: wParam an UpdateResult, lParam the run's mode (0 client, 1 zone).
inline constexpr uint32_t WM_UPDATEDONE = WM_USER + 104;
// A status line (code page 936) travelling as the message's StatusTextPayload; wParam 0, lParam
// its length in bytes. See ui/status_text.h.
inline constexpr uint32_t WM_STATUSTEXT = WM_USER + 107;
// A skinned control asks its window to compose its face again. wParam names the control, lParam 0.
inline constexpr uint32_t WM_RECOMPOSE = WM_USER + 1000;

// The window system's own timer message: wParam the timer id, lParam 0.
inline constexpr uint32_t WM_TIMER = 0x0113;

// Posted by the screen window (ui/window_system.h). WM_MOVE: its client area's top left corner
// moved, lParam as PointParam below in screen coordinates. WM_SIZE: it was minimised or restored,
// wParam SIZE_MINIMIZED or SIZE_RESTORED, lParam 0. WM_CLOSE: the window system asks it to close.
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr MessageParam SIZE_RESTORED = 0;
inline constexpr MessageParam SIZE_MINIMIZED = 1;

// Mouse input in the window's client coordinates, lParam as PointParam below. The back ends and
// headless tests post these; the controls' host takes them apart.
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
// The pointer has left the window's client area. wParam 0, lParam 0.
inline constexpr uint32_t WM_MOUSELEAVE = 0x02A3;

// x in the low 16 bits, y in the high 16 bits, each a signed 16-bit value, so a point left of or
// above the window (while a button is held) keeps its sign.
constexpr MessageParam PointParam(int x, int y) {
  return static_cast<MessageParam>(static_cast<uint16_t>(x)) |
         (static_cast<MessageParam>(static_cast<uint16_t>(y)) << 16);
}
constexpr int PointXFromParam(MessageParam param) { return static_cast<int16_t>(param & 0xFFFFu); }
constexpr int PointYFromParam(MessageParam param) { return static_cast<int16_t>(param >> 16); }

// wParam of WM_UPDATEDONE.
enum class UpdateResult : uint32_t {
  kNothingToDo = 0,        // nothing (more) to do
  kFetched = 1,            // a run that fetched files has ended
  kSingleFilesNeeded = 2,  // a check found that single files must be fetched
  kFullPackageNeeded = 3,  // a check found that the full package must be fetched
  kFailed = 4,             // the run failed; never reported as kNothingToDo
};

}  // namespace corvane
