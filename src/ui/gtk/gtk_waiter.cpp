#include "ui/gtk/gtk_waiter.h"

#include <glib.h>

namespace corvane {
namespace {

gboolean MarkTimedOut(gpointer timed_out) {
  *static_cast<bool*>(timed_out) = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

GtkWaiter::GtkWaiter() : context_(g_main_context_default()) {}

void GtkWaiter::Wait(std::optional<uint32_t> timeout_ms) {
  // The display's events get a turn even when a wake is already there, so that a stream of posts
  // cannot hold back drawing and input.
  g_main_context_iteration(context_, FALSE);
  if (woken_.exchange(false) || (timeout_ms && *timeout_ms == 0)) return;
  bool timed_out = false;
  GSource* timeout = nullptr;
  if (timeout_ms) {
    timeout = g_timeout_source_new(*timeout_ms);
    g_source_set_callback(timeout, MarkTimedOut, &timed_out, nullptr);
    g_source_attach(timeout, context_);
  }
  // A wake between the check and the poll is not lost: the context's wake-up stays signalled
  // until its next poll sees it.
  while (!woken_.exchange(false) && !timed_out) g_main_context_iteration(context_, TRUE);
  if (timeout != nullptr) {
    g_source_destroy(timeout);
    g_source_unref(timeout);
  }
}

void GtkWaiter::Wake() {
  woken_.store(true);
  g_main_context_wakeup(context_);
}

}  // namespace corvane
