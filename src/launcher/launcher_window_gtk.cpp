#include <cstdio>
#include <memory>
#include <utility>

#include "launcher/launcher_window.h"
#include "launcher/single_instance.h"
#include "ui/gtk/gtk_waiter.h"
#include "ui/gtk/gtk_window_system.h"
#include "ui/message_loop.h"
#include "webview/webkit/webkit_web_view.h"
#include "window/bg_form.h"
#include "window/window_hooks.h"

namespace corvane {

int RunLauncherWindow(const std::string& program_folder) {
  // Before any window exists, so that a start a few milliseconds after this one finds it too.
  const std::unique_ptr<SingleInstance> instance = SingleInstance::Claim(kLauncherClassName);
  // Another launcher runs and has been asked to show itself.
  if (!instance) return 0;
  if (!OpenGtkDisplay()) {
    std::fputs("Corvane Client Launcher: no display to show the window on (is DISPLAY set?)\n", stderr);
    return 1;
  }
  MessageLoop loop(std::make_unique<GtkWaiter>());
  GtkWindowSystem system(loop);
  WebKitViewFactory web_views;
  BGFormContext context{loop, system, program_folder, WindowHooksFromEnvironment()};
  context.web_views = &web_views;
  const TBGForm form(std::move(context));
  instance->ForwardShowRequestsTo(form.Handle());
  // Returns at once when the window ended the application while it was made (no skin library).
  loop.Run();
  return 0;
}

}  // namespace corvane
