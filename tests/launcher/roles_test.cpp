/*
 * Checks RoleFromOwnName, which picks the launcher's role from its own file name without regard to
 * case: launcher.exe or launcher.update, while any other name, suffix or the empty string gives
 * kNone.
 */
#include "launcher/roles.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(Roles, ChosenByOwnNameWithoutRegardToCase) {
  const std::pair<const char*, LauncherRole> cases[] = {
      {"launcher.exe", LauncherRole::kLauncher},
      {"LAUNCHER.EXE", LauncherRole::kLauncher},
      {"launcher.update", LauncherRole::kReplacement},
      {"Launcher.Update", LauncherRole::kReplacement},
      {"launcher.exe.bak", LauncherRole::kNone},
      {"launcher (2).exe", LauncherRole::kNone},
      {"launcher", LauncherRole::kNone},
      {"", LauncherRole::kNone},
  };
  for (const auto& [name, role] : cases) {
    EXPECT_EQ(RoleFromOwnName(name), role) << name;
  }
}

}  // namespace
}  // namespace corvane
