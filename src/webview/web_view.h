#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/window_system.h"

namespace corvane {

// A part of a window's client area, in pixels.
struct ViewArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The address (UTF-8) a link click, a target=_blank link or a window.open in the page asked for.
// The view itself has gone nowhere and opened nothing.
using NewWindowHandler = std::function<void(const std::string& address)>;

// An embedded web view that shows one page inside a screen window and keeps the page's own
// navigation to itself: every link and every new window is cancelled and handed to the
// new-window handler; pop-ups, downloads and permission requests are refused; no scroll bars.
// A page that cannot be loaded leaves the view blank. UI thread only.
class WebView {
public:
  virtual ~WebView() = default;
  // An empty address shows nothing.
  virtual void Navigate(const std::string& address) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

class WebViewFactory {
public:
  virtual ~WebViewFactory() = default;
  // A view over area of parent, hidden until Show; it moves with parent and goes with it.
  // Null when the view cannot be made; the area then shows the window's face.
  virtual std::unique_ptr<WebView> CreateWebView(ScreenWindow& parent, ViewArea area,
                                                 NewWindowHandler on_new_window) = 0;
};

}  // namespace corvane
