#pragma once

#include <string_view>

namespace corvane {

inline constexpr std::string_view kLauncherExeName = "launcher.exe";
inline constexpr std::string_view kLauncherUpdateName = "launcher.update";

// What the program does is decided by the name it was started under.
enum class LauncherRole {
  kLauncher,     // launcher.exe: the launcher window
  kReplacement,  // launcher.update: replace launcher.exe with this file, start it
  kNone,         // any other name: end at once
};

LauncherRole RoleFromOwnName(std::string_view own_name);

}  // namespace corvane
