#pragma once

#include <memory>

#include "webview/web_view.h"

namespace corvane {

// Web views on WebKitGTK 4.1, embedded in the GTK back end's screen windows (ui/gtk). Needs the
// display that back end opened.
class WebKitViewFactory final : public WebViewFactory {
public:
  std::unique_ptr<WebView> CreateWebView(ScreenWindow& parent, ViewArea area, NewWindowHandler on_new_window) override;
};

}  // namespace corvane
