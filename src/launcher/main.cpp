#include <cstdio>

#include "launcher/roles.h"
#include "launcher/self_replacement.h"
#include "platform/fs.h"
#include "platform/process.h"

int main() {
  using corvane::LauncherRole;
  switch (corvane::RoleFromOwnName(corvane::OwnName())) {
    case LauncherRole::kReplacement:
      return corvane::ReplaceLauncher(corvane::ProgramFolder()) ? 0 : 1;
    case LauncherRole::kLauncher:
      std::puts("Corvane Client Launcher: this build has no launcher window yet.");
      return 0;
    case LauncherRole::kNone:
      return 0;
  }
  return 0;
}
