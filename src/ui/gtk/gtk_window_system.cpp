/*
 * Implements the GTK 3 back end's display opening, screen size, screen window creation and modal
 * message boxes. ShowMessageBox converts its strings from the ANSI code page to UTF-8 for GTK. It
 * then blocks in the dialog's own nested loop and, after destroying the box, drains the GTK events
 * still pending before it returns.
 */
#include "ui/gtk/gtk_window_system.h"

#include <gtk/gtk.h>

#include <string>

#include "platform/codepage.h"
#include "ui/gtk/gtk_screen_window.h"

namespace corvane {

bool OpenGtkDisplay() {
  // Once per process: GTK cannot be opened again after a failure anyway.
  static const bool opened = [] {
    // Limiting GDK to its X11 backend has to happen before gtk_init_check, which opens the
    // display.
    gdk_set_allowed_backends("x11");
    return gtk_init_check(nullptr, nullptr) != FALSE;
  }();
  return opened;
}

PixelSize GtkWindowSystem::ScreenSize() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Falls back to the first monitor when none is marked primary; with no monitor at all the size
  // is an empty one.
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return {};
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor, &geometry);
  return {geometry.width, geometry.height};
}

std::unique_ptr<ScreenWindow> GtkWindowSystem::CreateScreenWindow(WindowHandle input_target,
                                                                  std::string_view class_name,
                                                                  std::string_view title) {
  return std::make_unique<GtkScreenWindow>(input_target, class_name, title);
}

MessageBoxAnswer GtkWindowSystem::ShowMessageBox(std::string_view text, std::string_view caption,
                                                 MessageBoxIcon icon) {
  // Only kError gets the error icon; every other icon is shown as a warning.
  const GtkMessageType type = icon == MessageBoxIcon::kError ? GTK_MESSAGE_ERROR : GTK_MESSAGE_WARNING;
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s",
                                          AnsiToUtf8(text).c_str());
  gtk_window_set_title(GTK_WINDOW(box), AnsiToUtf8(caption).c_str());
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  // gtk_dialog_run blocks until the box is answered. Closing it any other way, such as Escape or
  // the title bar's close button, gives a response other than OK, which is reported as kClosed.
  const gint response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  // Let the box's unmapping reach the display before the caller goes on (or the process ends).
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  return response == GTK_RESPONSE_OK ? MessageBoxAnswer::kOk : MessageBoxAnswer::kClosed;
}

}  // namespace corvane
