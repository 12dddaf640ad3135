/*
 * Checks the headless instance registry against live windows of a headless loop. FindWindowOfClass
 * looks a window up by its class name, and PostToWindow queues a message that the loop delivers on
 * a later pump. Each launcher is held in std::optional so a test can destroy it mid-way and show
 * that the registry no longer finds or reaches it.
 */
#include "ui/headless/headless_instance_registry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ui/messages.h"
#include "ui/window.h"
#include "ui_test_support.h"

namespace corvane {
namespace {

using test::HeadlessLoopTest;
using test::Received;

constexpr char kLauncherClass[] = "kv Launcher - YY";

TEST_F(HeadlessLoopTest, FindsTheLauncherWindowByItsClassName) {
  const HeadlessInstanceRegistry registry;
  EXPECT_FALSE(registry.FindWindowOfClass(kLauncherClass));
  std::optional<Window> launcher(std::in_place, loop_, kLauncherClass, Recorder());
  const Window news(loop_, "news", Recorder());
  struct Case {
    std::string class_name;
    WindowHandle found;
  };
  // Matching ignores case but not length. An upper-case variant finds the launcher, while a
  // dropped last character or an extra trailing space finds nothing. An empty name gives a null
  // handle.
  const Case cases[] = {
      {kLauncherClass, launcher->Handle()},
      {"KV LAUNCHER - yy", launcher->Handle()},
      {"news", news.Handle()},
      {"kv Launcher - Y", WindowHandle()},
      {"kv Launcher - YY ", WindowHandle()},
      {"", WindowHandle()},
  };
  for (const Case& c : cases) EXPECT_EQ(registry.FindWindowOfClass(c.class_name), c.found) << c.class_name;
  launcher.reset();
  EXPECT_FALSE(registry.FindWindowOfClass(kLauncherClass));
}

TEST_F(HeadlessLoopTest, ASecondStartWakesTheRunningLauncher) {
  const HeadlessInstanceRegistry registry;
  std::optional<Window> launcher(std::in_place, loop_, kLauncherClass, Recorder());
  bool woke = false;
  // The lookup and the post run on another thread, as a second start would. The message arrives
  // only once the loop's own thread pumps.
  std::jthread([&] {
    const WindowHandle running = registry.FindWindowOfClass(kLauncherClass);
    woke = running && registry.PostToWindow(running, WM_SHOWLAUNCHER, 0, 0);
  }).join();
  EXPECT_TRUE(woke);
  loop_.PumpPending();
  EXPECT_EQ(received_, (std::vector<Received>{{WM_SHOWLAUNCHER, 0, 0}}));

  // The handle is kept past the window's destruction, so the post below must fail rather than
  // reach a window that is gone.
  const WindowHandle stale = launcher->Handle();
  launcher.reset();
  EXPECT_FALSE(registry.PostToWindow(stale, WM_SHOWLAUNCHER, 0, 0));
}

}  // namespace
}  // namespace corvane
