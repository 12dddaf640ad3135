#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "gfx/image.h"

namespace corvane {

// Test hooks of the launcher window, so end-to-end tests read its state and pixels instead of
// guessing from screenshots. Off unless their environment variables are set:
//   CORVANE_WINDOW_TRACE: a file the window appends one line to for each layout change, prompt,
//     status text, run result, message box and application end ("layout progress",
//     "prompt 正在检查更新", "status 100%", "result 0 mode 0", ...), the server list read,
//     the zone lights, hints and choices, the game launch and the addresses handed to the
//     browser ("servers 2 recommended 13 zones, selected 101", "lights green gray",
//     "zone 7 S7", "launch PATH ARGUMENTS", "browser ADDRESS"; UTF-8);
//   CORVANE_WINDOW_FACES: a folder that receives every composed face as face-NNNN.png.
struct WindowHooks {
  // Called with each trace line (UTF-8, without line end).
  std::function<void(std::string_view line)> trace;
  // Called with each face that was pushed to the screen.
  std::function<void(const Image& face)> face;
};

inline constexpr char kTraceVariable[] = "CORVANE_WINDOW_TRACE";
inline constexpr char kFacesVariable[] = "CORVANE_WINDOW_FACES";

// The hooks the two variables ask for; empty functions for those not set.
WindowHooks WindowHooksFromEnvironment();

// The hooks writing to a trace file and a faces folder (program paths; empty: that hook off).
WindowHooks FileWindowHooks(const std::string& trace_path, const std::string& faces_folder);

}  // namespace corvane
