/*
 * Chooses what the process does from the name it was started under, and returns that role's exit
 * status.
 */
#include "launcher/launcher_window.h"
#include "launcher/roles.h"
#include "launcher/self_replacement.h"
#include "platform/fs.h"
#include "platform/process.h"

int main() {
  using corvane::LauncherRole;
  switch (corvane::RoleFromOwnName(corvane::OwnName())) {
    case LauncherRole::kReplacement:
      // A copy that succeeds exits with 0, and one that fails exits with 1.
      return corvane::ReplaceLauncher(corvane::ProgramFolder()) ? 0 : 1;
    case LauncherRole::kLauncher:
      return corvane::RunLauncherWindow(corvane::ProgramFolder());
    case LauncherRole::kNone:
      return 0;
  }
  // This line is reached only for a value that matches no enumerator.
  return 0;
}
