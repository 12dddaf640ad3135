#include <cstdio>

#include "launcher/launcher_window.h"

namespace corvane {

// A build without GTK 3 or without the drawing libraries has no window to show.
int RunLauncherWindow(const std::string& /*program_folder*/) {
  std::fputs("Corvane Client Launcher: this build has no window yet (GTK 3, cairo or pango were missing, or a Windows build)\n", stderr);
  return 1;
}

}  // namespace corvane
