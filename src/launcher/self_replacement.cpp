#include "launcher/self_replacement.h"

#include <thread>

#include "launcher/roles.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace corvane {

bool ReplaceLauncher(const std::string& program_folder, const ReplacementTiming& timing) {
  const std::string source = program_folder + std::string(kLauncherUpdateName);
  const std::string target = program_folder + std::string(kLauncherExeName);
  std::this_thread::sleep_for(timing.initial_wait);
  const auto deadline = std::chrono::steady_clock::now() + timing.give_up_after;
  for (;;) {
    // Without a readable launcher.update there is nothing to copy; clearing the way would only
    // destroy the launcher the player has.
    if (!FileReadable(source)) return false;
    if (CopyFileOverwrite(source, target)) break;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    KillProcessesByName(program_folder, kLauncherExeName);
    ResetFileAttributes(target);
    RemoveFile(target);
    std::this_thread::sleep_for(timing.retry_pause);
  }
  StartProgram(target, "");
  return true;
}

}  // namespace corvane
