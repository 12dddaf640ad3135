#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "support/http_test_responses.h"
#include "support/http_test_server.h"
#include "ui/headless/headless_waiter.h"
#include "ui/headless/headless_window_system.h"
#include "ui/message_loop.h"
#include "update/update_run_fixture.h"
#include "webview/headless_web_view.h"
#include "window/bg_form.h"

namespace corvane::test {

inline const std::string kDefaultSkin = CORVANE_SKIN_LIBRARY;

// The game every window test publishes.
const std::vector<TreeFile>& WindowTestGame();

// An installation with the default skin and a launcher.dat whose update server is a loopback
// test server, and the launcher window on a headless window system, run on a real clock.
class WindowTest : public ::testing::Test {
protected:
  WindowTest();
  ~WindowTest() override;

  // launcher.dat pointing at base for the client and base + "zones/" for the zones; no DNS.
  void WriteLauncherDat(const std::string& base) const;
  void StartWindow();
  // Delivers messages until done() holds; fails the test after limit_ms.
  void RunUntil(const std::function<bool()>& done, uint32_t limit_ms = 30000);
  // Until the window has no run and has traced a result.
  void RunUntilIdle();
  // Delivers what is queued now and what that queues in turn (a composition asked for).
  void Settle();
  void Click(int x, int y);
  bool Traced(const std::string& line) const;
  // The trace lines that start with prefix, in order.
  std::vector<std::string> TracedStartingWith(const std::string& prefix) const;
  // The last face pushed to the screen.
  std::unique_ptr<Image> LastFace() const;
  // Settles, then writes the last face as a PNG of that name into the faces folder of the build.
  void SaveFace(const std::string& name);

  // What the window gets: the news views, the echo port of the game servers, the adapters.
  HeadlessWebViewFactory web_views_;
  uint16_t echo_port_ = kEchoProbePort;
  std::vector<std::string> adapters_;
  // The addresses the window handed to the browser.
  std::vector<std::string> browser_calls_;

  UpdateSite site_;
  HttpTestServer server_{ServeFolder(site_.Tree())};
  MessageLoop loop_{std::make_unique<HeadlessWaiter>()};
  HeadlessWindowSystem system_{loop_, {1920, 1080}};
  std::vector<std::string> trace_;
  std::unique_ptr<TBGForm> form_;
};

}  // namespace corvane::test
