/*
 * Maps the executable's own name to a role, and any name matching neither constant gives kNone.
 */
#include "launcher/roles.h"

#include "platform/ini_document.h"

namespace corvane {

LauncherRole RoleFromOwnName(std::string_view own_name) {
  if (SameTextAscii(own_name, kLauncherUpdateName)) return LauncherRole::kReplacement;
  if (SameTextAscii(own_name, kLauncherExeName)) return LauncherRole::kLauncher;
  return LauncherRole::kNone;
}

}  // namespace corvane
