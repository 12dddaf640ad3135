#pragma once

#include <cstdint>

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

// wParam of WM_UPDATEDONE.
enum class UpdateResult : uint32_t {
  kNothingToDo = 0,        // nothing (more) to do
  kFetched = 1,            // a run that fetched files has ended
  kSingleFilesNeeded = 2,  // a check found that single files must be fetched
  kFullPackageNeeded = 3,  // a check found that the full package must be fetched
  kFailed = 4,             // the run failed; never reported as kNothingToDo
};

}  // namespace corvane
