/*
 * Drives the GTK window system against a real X server. Each test builds a message loop with a GTK
 * waiter, a window system on that loop and a window that records its messages. Most tests then
 * show a 40 × 30 screen window and check what the server sees, through Xlib, XShape and XTest, and
 * which messages come back. RunUntil alternates short waits with pumping until a condition holds.
 * Tests skip when no display opens. The message box test answers its own modal box from a GLib
 * timeout.
 */
#include "ui/gtk/gtk_window_system.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "ui/gtk/gtk_waiter.h"
#include "ui/messages.h"
#include "ui/post_message.h"
#include "ui/window.h"
#include "ui_test_support.h"

// Last: X's headers define macros (None, Status, ...) that clash with names in the others.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

namespace corvane {
namespace {

using test::Received;

constexpr char kTitle[] = "gtk back end test";

// A face of 40 × 30, opaque but for a fully transparent 10 × 10 top left corner and a faint
// (alpha 64) 10 × 10 top right corner.
std::vector<uint32_t> CornerFace() {
  std::vector<uint32_t> pixels(40 * 30, 0xFF204080u);
  // The whole face starts opaque. The loops overwrite only rows 0–9 at columns 0–9 and 30–39.
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      pixels[y * 40 + x] = 0;
      // Offset 30 puts this pixel in the right-hand corner of the same row.
      pixels[y * 40 + 30 + x] = 0x40081020u;
    }
  }
  return pixels;
}

GtkWindow* ToplevelTitled(const char* title) {
  GList* toplevels = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  // Keeps the last match, so among toplevels with the same title the later one in GTK's list wins.
  // Only the list is freed, not the windows in it.
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    const char* window_title = gtk_window_get_title(window);
    if (window_title != nullptr && std::string(window_title) == title) found = window;
  }
  g_list_free(toplevels);
  return found;
}

// Whether an X shape of that kind holds the point.
bool ShapeHolds(Display* display, ::Window window, int kind, int x, int y) {
  int count = 0;
  int ordering = 0;
  // The shape comes back as rectangles, and a point is held when any one of them contains it. The
  // null check guards the free when there are none.
  XRectangle* rectangles = XShapeGetRectangles(display, window, kind, &count, &ordering);
  bool holds = false;
  for (int i = 0; i < count; ++i) {
    const XRectangle& r = rectangles[i];
    // Right and bottom edges are exclusive, so a 10-wide rectangle at x 0 holds columns 0 to 9.
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) holds = true;
  }
  if (rectangles != nullptr) XFree(rectangles);
  return holds;
}

// A real pointer event through the X server, at a point of the corner window (at 100, 80).
void FakeButton(Display* display, int x, int y, unsigned button, bool press) {
  // Adds the window's place to turn client coordinates into root ones. Screen -1 means the current
  // screen.
  XTestFakeMotionEvent(display, -1, 100 + x, 80 + y, CurrentTime);
  XTestFakeButtonEvent(display, button, press ? True : False, CurrentTime);
  // Flushing sends the events to the server now, instead of leaving them in Xlib's buffer.
  XFlush(display);
}

class GtkWindowSystemTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A missing display skips the test rather than failing it.
    if (!OpenGtkDisplay()) GTEST_SKIP() << "no display (the suite runs under scripts/with-xvfb)";
  }

  // Runs the loop and GTK until done() holds; fails the test after ten seconds.
  void RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "not reached in ten seconds";
        return;
      }
      // Short 20 ms waits let the deadline be checked often while queued work is pumped.
      loop_.WaitMessage(20);
      loop_.PumpPending();
    }
  }

  bool ReceivedMessage(uint32_t message) const {
    for (const Received& r : received_) {
      if (r.message == message) return true;
    }
    return false;
  }

  // A shown 40 × 30 screen window at (100, 80) with the corner face, mapped on the X server.
  std::unique_ptr<ScreenWindow> ShowCornerWindow() {
    // The recording window owns the screen window, so the screen window's messages, such as
    // WM_MOVE, land in received_.
    std::unique_ptr<ScreenWindow> screen = system_.CreateScreenWindow(window_.Handle(), "kv Launcher - YY", kTitle);
    screen->PushFace({40, 30, face_});
    screen->Move({100, 80});
    screen->Show();
    // Waits until GTK has the toplevel, the server reports it viewable (so its shapes are set),
    // and the move has reached the recorder.
    RunUntil([&] { return XWindow() != 0 && Viewable() && ReceivedMessage(WM_MOVE); });
    return screen;
  }

  Display* XDisplay() const { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }
  GdkWindow* ScreenGdkWindow() const {
    GtkWindow* window = ToplevelTitled(kTitle);
    return window == nullptr ? nullptr : gtk_widget_get_window(GTK_WIDGET(window));
  }
  ::Window XWindow() const {
    GdkWindow* window = ScreenGdkWindow();
    return window == nullptr ? 0 : GDK_WINDOW_XID(window);
  }
  bool Viewable() const {
    XWindowAttributes attributes{};
    // GDK gives the window its shape when it has seen the window mapped.
    if (ScreenGdkWindow() == nullptr || !gdk_window_is_viewable(ScreenGdkWindow())) return false;
    // XSync waits until the server has handled every request sent so far, so the map state read
    // next is current.
    XSync(XDisplay(), False);
    return XGetWindowAttributes(XDisplay(), XWindow(), &attributes) != 0 && attributes.map_state == IsViewable;
  }

  // Members are built in declaration order, and system_ and window_ both use loop_, so loop_ must
  // stay first.
  MessageLoop loop_{std::make_unique<GtkWaiter>()};
  GtkWindowSystem system_{loop_};
  std::vector<Received> received_;
  Window window_{loop_, "recorder", [this](const Message& message) {
                   received_.push_back(Received{message.message, message.wparam, message.lparam});
                 }};
  std::vector<uint32_t> face_ = CornerFace();
};

TEST_F(GtkWindowSystemTest, APostFromAnotherThreadWakesTheLoopAndAWaitWithoutWorkEnds) {
  // With nothing posted, a 30 ms wait times out and answers false.
  EXPECT_FALSE(loop_.WaitMessage(30));
  std::thread poster([this] { PostMessage(window_.Handle(), WM_USER, 7, 0); });
  // Ten seconds is only a bound; the post from the other thread is what should end the wait.
  EXPECT_TRUE(loop_.WaitMessage(10000));
  poster.join();
  loop_.PumpPending();
  EXPECT_EQ(received_, (std::vector<Received>{{WM_USER, 7, 0}}));
  // A wake given before the wait is kept.
  PostMessage(window_.Handle(), WM_USER, 8, 0);
  EXPECT_TRUE(loop_.WaitMessage(10000));
}

TEST_F(GtkWindowSystemTest, TheWindowMapsWithItsClassPositionSizeAndShapes) {
  const std::unique_ptr<ScreenWindow> screen = ShowCornerWindow();
  Display* display = XDisplay();
  const ::Window window = XWindow();
  XClassHint hint{};
  // Both halves of WM_CLASS carry the class name given to CreateScreenWindow. Xlib allocates them,
  // hence the XFree calls.
  ASSERT_NE(XGetClassHint(display, window, &hint), 0);
  EXPECT_STREQ(hint.res_name, "kv Launcher - YY");
  EXPECT_STREQ(hint.res_class, "kv Launcher - YY");
  XFree(hint.res_name);
  XFree(hint.res_class);

  int x = 0;
  int y = 0;
  ::Window child = 0;
  // Translating the window's origin into root coordinates gives its place on screen, which must
  // match the Move target.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 80);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  EXPECT_EQ(attributes.width, 40);
  EXPECT_EQ(attributes.height, 30);
  EXPECT_EQ(screen->ClientSize(), (PixelSize{40, 30}));
  EXPECT_EQ(screen->Position(), (PixelPoint{100, 80}));
  // The first recorded message is the move, with 100 and 80 packed into lparam.
  EXPECT_EQ(received_.front(), (Received{WM_MOVE, 0, PointParam(100, 80)}));

  // Clicks pass through the transparent corner only; without a compositing manager the faint
  // corner is cut away as well.
  EXPECT_FALSE(ShapeHolds(display, window, ShapeInput, 2, 2));
  // (35, 2) lies in the faint corner and (20, 20) in the opaque body.
  EXPECT_TRUE(ShapeHolds(display, window, ShapeInput, 35, 2));
  EXPECT_TRUE(ShapeHolds(display, window, ShapeInput, 20, 20));
  // A compositing manager can blend the faint corner, so the bounding shape is checked only
  // without one.
  if (!gdk_screen_is_composited(gdk_screen_get_default())) {
    EXPECT_FALSE(ShapeHolds(display, window, ShapeBounding, 2, 2));
    EXPECT_FALSE(ShapeHolds(display, window, ShapeBounding, 35, 2));
    EXPECT_TRUE(ShapeHolds(display, window, ShapeBounding, 20, 20));
  }
}

TEST_F(GtkWindowSystemTest, MouseInputBecomesWindowMessagesInClientCoordinates) {
  const std::unique_ptr<ScreenWindow> screen = ShowCornerWindow();
  received_.clear();
  Display* display = XDisplay();
  // Right button (3) presses and releases, then the left button (1) does. Each step moves one
  // pixel, so the expected points tell the four events apart.
  FakeButton(display, 20, 15, 3, true);
  FakeButton(display, 21, 16, 3, false);
  FakeButton(display, 22, 17, 1, true);
  FakeButton(display, 23, 18, 1, false);
  // Waits only for the last release, relying on the server delivering the events in order.
  RunUntil([&] { return ReceivedMessage(WM_LBUTTONUP); });
  std::vector<Received> buttons;
  for (const Received& r : received_) {
    // Motion and leave messages from the fake moves are dropped, so only the four button messages
    // are compared.
    if (r.message != WM_MOUSEMOVE && r.message != WM_MOUSELEAVE) buttons.push_back(r);
  }
  EXPECT_EQ(buttons, (std::vector<Received>{{WM_RBUTTONDOWN, 0, PointParam(20, 15)},
                                            {WM_RBUTTONUP, 0, PointParam(21, 16)},
                                            {WM_LBUTTONDOWN, 0, PointParam(22, 17)},
                                            {WM_LBUTTONUP, 0, PointParam(23, 18)}}));
}

TEST_F(GtkWindowSystemTest, AMoveDragPassesTheReleaseOnAtOnceAndOnlyOnce) {
  const std::unique_ptr<ScreenWindow> screen = ShowCornerWindow();
  Display* display = XDisplay();
  // After a release the press was a click: no drag, nothing more.
  FakeButton(display, 20, 15, 1, true);
  FakeButton(display, 20, 15, 1, false);
  RunUntil([&] { return ReceivedMessage(WM_LBUTTONUP); });
  received_.clear();
  // Begun with the button already up, the drag must not produce a release of its own.
  screen->BeginMoveDrag();
  loop_.PumpPending();
  EXPECT_FALSE(ReceivedMessage(WM_LBUTTONUP));

  // While the button is held the drag takes its release: the controls hear it at once.
  FakeButton(display, 25, 12, 1, true);
  RunUntil([&] { return ReceivedMessage(WM_LBUTTONDOWN); });
  screen->BeginMoveDrag();
  // While the button is held, BeginMoveDrag itself delivers the release, before the real release
  // is faked below.
  RunUntil([&] { return ReceivedMessage(WM_LBUTTONUP); });
  FakeButton(display, 25, 12, 1, false);
  // The 100 ms wait gives the real release time to arrive, and the count below shows it adds no
  // second WM_LBUTTONUP.
  loop_.WaitMessage(100);
  loop_.PumpPending();
  int releases = 0;
  for (const Received& r : received_) releases += r.message == WM_LBUTTONUP ? 1 : 0;
  EXPECT_EQ(releases, 1);
}

TEST_F(GtkWindowSystemTest, TheWindowSystemsCloseReachesTheLogicAndLeavesTheWindow) {
  const std::unique_ptr<ScreenWindow> screen = ShowCornerWindow();
  // A close from the window system's side becomes WM_CLOSE for the logic. The window stays, and
  // stays visible, until the logic hides it.
  gtk_window_close(ToplevelTitled(kTitle));
  RunUntil([&] { return ReceivedMessage(WM_CLOSE); });
  EXPECT_NE(ToplevelTitled(kTitle), nullptr);
  EXPECT_TRUE(screen->IsVisible());
  screen->Hide();
  EXPECT_FALSE(screen->IsVisible());
}

TEST_F(GtkWindowSystemTest, ScreenSizeIsTheDisplays) {
  Display* display = XDisplay();
  // The expected size is the default screen's width and height, as Xlib reports them.
  EXPECT_EQ(system_.ScreenSize(), (PixelSize{DisplayWidth(display, DefaultScreen(display)),
                                             DisplayHeight(display, DefaultScreen(display))}));
}

// The box's texts are code page 936; how it was dismissed is its answer.
TEST_F(GtkWindowSystemTest, MessageBoxShowsItsTextsAndAnswersHowItWasDismissed) {
  struct Dismissal {
    std::function<void(GtkDialog*)> dismiss;
    MessageBoxAnswer answer;
  };
  // One case answers the box with OK; the other closes its window, which must read as kClosed.
  const std::vector<Dismissal> cases{
      {[](GtkDialog* box) { gtk_dialog_response(box, GTK_RESPONSE_OK); }, MessageBoxAnswer::kOk},
      {[](GtkDialog* box) { gtk_window_close(GTK_WINDOW(box)); }, MessageBoxAnswer::kClosed},
  };
  for (const Dismissal& dismissal : cases) {
    std::string seen_text;
    std::string seen_title;
    // Returning true keeps the GLib timeout firing every 20 ms until the box is mapped. Returning
    // false removes the timeout once the box has been answered.
    auto dismiss = [&] {
      GtkWindow* box = ToplevelTitled("《Quellmar》运行错误");
      if (box == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(box))) return true;  // not yet: again
      gchar* text = nullptr;
      // Reads the box's text property as GTK holds it; g_free releases the copy.
      g_object_get(box, "text", &text, nullptr);
      seen_text = text == nullptr ? "" : text;
      g_free(text);
      seen_title = gtk_window_get_title(box);
      dismissal.dismiss(GTK_DIALOG(box));
      return false;
    };
    using Dismiss = decltype(dismiss);
    // A lambda with no captures converts to the plain callback. The real lambda travels through
    // data, and it lives long enough because it dismisses the box before ShowMessageBox returns.
    g_timeout_add(20, [](gpointer data) -> gboolean { return (*static_cast<Dismiss*>(data))() ? TRUE : FALSE; },
                  &dismiss);
    // The texts go in as code page 936 through Utf8ToAnsi. The checks below expect UTF-8 in the
    // GTK box, so the window system converts them.
    EXPECT_EQ(system_.ShowMessageBox(Utf8ToAnsi("资源文件丢失，请重新安装游戏！"), Utf8ToAnsi("《Quellmar》运行错误"),
                                     MessageBoxIcon::kError),
              dismissal.answer);
    EXPECT_EQ(seen_text, "资源文件丢失，请重新安装游戏！");
    EXPECT_EQ(seen_title, "《Quellmar》运行错误");
    // The dismissed box is gone, so the next case starts with no box of that title.
    EXPECT_EQ(ToplevelTitled("《Quellmar》运行错误"), nullptr);
  }
}

}  // namespace
}  // namespace corvane
