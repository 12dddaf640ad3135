#pragma once

#include <chrono>
#include <string>

namespace corvane {

struct ReplacementTiming {
  // Lets the old launcher finish ending before its file is touched.
  std::chrono::milliseconds initial_wait{500};
  std::chrono::milliseconds retry_pause{100};
  // After this long without success every file is left as it is.
  std::chrono::milliseconds give_up_after{30000};
};

// Copies program_folder + "launcher.update" over "launcher.exe" there, clearing the way after each
// failed attempt (end running launchers, clear read-only, delete), then starts the new launcher.exe.
// True when the copy succeeded.
bool ReplaceLauncher(const std::string& program_folder, const ReplacementTiming& timing = {});

}  // namespace corvane
