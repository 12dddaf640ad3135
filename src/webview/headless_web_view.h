#pragma once

#include <memory>
#include <string>
#include <vector>

#include "webview/web_view.h"

namespace corvane {

// What was done to one headless web view, kept after the view is gone so tests read it back.
struct HeadlessWebViewRecord {
  ViewArea area;
  std::vector<std::string> navigations;
  bool visible = false;
  bool destroyed = false;
  NewWindowHandler on_new_window;
};

// Web views without a display: each records what the window did to it, and a test plays the
// page's part by raising the new-window event.
class HeadlessWebViewFactory final : public WebViewFactory {
public:
  std::unique_ptr<WebView> CreateWebView(ScreenWindow& parent, ViewArea area, NewWindowHandler on_new_window) override;

  const std::vector<std::shared_ptr<HeadlessWebViewRecord>>& Views() const { return views_; }
  // The page of the last view asks for address in a new window; false without a view.
  bool RaiseNewWindow(const std::string& address) const;

private:
  std::vector<std::shared_ptr<HeadlessWebViewRecord>> views_;
};

}  // namespace corvane
