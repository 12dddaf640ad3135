#pragma once

#include <string>

namespace corvane {

// The launcher role: the launcher window on the display until the application ends. Returns the
// process's exit status.
int RunLauncherWindow(const std::string& program_folder);

}  // namespace corvane
