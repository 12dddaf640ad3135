/*
 * Embeds a WebKitGTK view in a GTK screen window and holds its page to the WebView rules. The
 * constructor injects the no-scroll style sheet, turns settings off, connects the handlers on the
 * view and on its web context with this object as their data, loads the blank page and adds the
 * widget to the parent. The static handlers reach the object only through that data pointer, so
 * the destructor disconnects them before the widget goes. The factory makes views only for GTK
 * screen windows.
 */
#include "webview/webkit/webkit_web_view.h"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <utility>

#include "ui/gtk/gtk_screen_window.h"

namespace corvane {
namespace {

// The page never scrolls and shows no bars, whatever its size.
constexpr char kNoScrollBars[] =
    "html, body { overflow: hidden !important; } ::-webkit-scrollbar { display: none !important; }";
// Loaded at creation, for an empty address and in place of a page that failed to load.
constexpr char kBlankPage[] = "<!DOCTYPE html><html><body></body></html>";

class WebKitView final : public WebView {
public:
  WebKitView(GtkScreenWindow& parent, ViewArea area, NewWindowHandler on_new_window)
      : on_new_window_(std::move(on_new_window)) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(kNoScrollBars, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                              WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
    // The view keeps its own reference to the content manager, so this one can be dropped.
    g_object_unref(content);
    // Sinking the floating reference makes this object an owner, so removing the widget from its
    // parent does not destroy it before the destructor's unref.
    g_object_ref_sink(view_);
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // Each handler gets this object as user data and may run only while it lives.
    g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(view_, "create", G_CALLBACK(OnCreate), this);
    g_signal_connect(view_, "permission-request", G_CALLBACK(OnPermissionRequest), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(OnContextMenu), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(OnLoadFailed), this);
    context_ = webkit_web_view_get_context(view_);
    // The context is not owned by this view, so the destructor removes this handler by its data
    // and leaves other handlers on the context alone.
    g_signal_connect(context_, "download-started", G_CALLBACK(OnDownloadStarted), this);
    webkit_web_view_load_html(view_, kBlankPage, nullptr);
    parent.AddChildWidget(GTK_WIDGET(view_), area.x, area.y, area.width, area.height);
  }

  ~WebKitView() override {
    // Disconnected first, so no signal raised during teardown reaches a half-destroyed object.
    g_signal_handlers_disconnect_by_data(context_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    GtkWidget* widget = GTK_WIDGET(view_);
    // The container drops its reference here; the sunk one keeps the widget alive until the unref
    // below.
    if (GtkWidget* holder = gtk_widget_get_parent(widget)) gtk_container_remove(GTK_CONTAINER(holder), widget);
    g_object_unref(view_);
  }
  WebKitView(const WebKitView&) = delete;
  WebKitView& operator=(const WebKitView&) = delete;

  void Navigate(const std::string& address) override {
    if (address.empty()) {
      webkit_web_view_load_html(view_, kBlankPage, nullptr);
    } else {
      webkit_web_view_load_uri(view_, address.c_str());
    }
  }
  void Show() override { gtk_widget_show(GTK_WIDGET(view_)); }
  void Hide() override { gtk_widget_hide(GTK_WIDGET(view_)); }

private:
  static gboolean OnDecidePolicy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self) {
    auto& view = *static_cast<WebKitView*>(self);
    // FALSE leaves WebKit's default handling; a response whose MIME type the view cannot show is
    // ignored, so it never becomes a download.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      // What the view cannot show would be a download.
      if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        return FALSE;
      }
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    // Loads from Navigate and every other non-click navigation go ahead; only link clicks and
    // new-window requests are taken.
    if (!new_window && webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
      return FALSE;
    }
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Ignored before the handler runs, so the view stays on its page; a null URI reaches the
    // handler as an empty string.
    webkit_policy_decision_ignore(decision);
    if (view.on_new_window_) view.on_new_window_(uri != nullptr ? uri : "");
    return TRUE;
  }

  // window.open: handed on when the player asked for it, refused when the page did on its own;
  // never a window.
  static GtkWidget* OnCreate(WebKitWebView* /*view*/, WebKitNavigationAction* action, gpointer self) {
    auto& view = *static_cast<WebKitView*>(self);
    // Returning null opens no window in either case.
    if (!webkit_navigation_action_is_user_gesture(action)) return nullptr;
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (view.on_new_window_) view.on_new_window_(uri != nullptr ? uri : "");
    return nullptr;
  }

  static gboolean OnPermissionRequest(WebKitWebView* /*view*/, WebKitPermissionRequest* request, gpointer /*self*/) {
    webkit_permission_request_deny(request);
    return TRUE;
  }

  // Its entries would open links and save files past the rules above.
  static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return TRUE;
  }

  // No error page: the view goes blank, and stays blank until the next navigation.
  // A load the view itself cancelled (a link handed on, a download refused) changes nothing.
  static gboolean OnLoadFailed(WebKitWebView* web_view, WebKitLoadEvent /*event*/, gchar* failing_uri, GError* error,
                               gpointer /*self*/) {
    // The view's own ignore calls end loads with a policy error or a cancellation; returning TRUE
    // without reloading keeps the page shown.
    if (error != nullptr && (error->domain == WEBKIT_POLICY_ERROR ||
                             g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))) {
      return TRUE;
    }
    std::fprintf(stderr, "corvane: the news page %s did not load: %s\n", failing_uri != nullptr ? failing_uri : "",
                 error != nullptr ? error->message : "");
    // Returning TRUE stops WebKit's error page from being shown.
    webkit_web_view_load_html(web_view, kBlankPage, nullptr);
    return TRUE;
  }

  static void OnDownloadStarted(WebKitWebContext* /*context*/, WebKitDownload* download, gpointer /*self*/) {
    // Any download that still starts, whatever the response policy decided, is cancelled at once.
    webkit_download_cancel(download);
  }

  NewWindowHandler on_new_window_;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* context_ = nullptr;
};

}  // namespace

std::unique_ptr<WebView> WebKitViewFactory::CreateWebView(ScreenWindow& parent, ViewArea area,
                                                          NewWindowHandler on_new_window) {
  // The view needs a GTK container to live in; for any other window null is returned.
  auto* gtk_parent = dynamic_cast<GtkScreenWindow*>(&parent);
  if (gtk_parent == nullptr) return nullptr;
  return std::make_unique<WebKitView>(*gtk_parent, area, std::move(on_new_window));
}

}  // namespace corvane
