#include <cstdio>
#include <memory>

#include "launcher/launcher_window.h"
#include "ui/gtk/gtk_waiter.h"
#include "ui/gtk/gtk_window_system.h"
#include "ui/message_loop.h"
#include "window/bg_form.h"
#include "window/window_hooks.h"

namespace corvane {

int RunLauncherWindow(const std::string& program_folder) {
  if (!OpenGtkDisplay()) {
    std::fputs("Corvane Client Launcher: no display to show the window on (is DISPLAY set?)\n", stderr);
    return 1;
  }
  MessageLoop loop(std::make_unique<GtkWaiter>());
  GtkWindowSystem system(loop);
  const TBGForm form(BGFormContext{loop, system, program_folder, WindowHooksFromEnvironment()});
  // Returns at once when the window ended the application while it was made (no skin library).
  loop.Run();
  return 0;
}

}  // namespace corvane
