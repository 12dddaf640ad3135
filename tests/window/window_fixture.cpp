/*
 * Builds the world for each window test. The constructor publishes the test game to an update
 * site, copies the default skin into the client folder and writes a launcher.dat that points at
 * the loopback server. StartWindow then creates TBGForm with hooks and fakes that record into the
 * fixture's fields. The run and settle helpers drive the headless message loop the window runs on,
 * and the face helpers read the last face pushed to the headless screen, so StartWindow must come
 * before any of them.
 */
#include "window/window_fixture.h"

#include <chrono>
#include <filesystem>

#include "gfx/png.h"
#include "support/temp_folder.h"
#include "ui/messages.h"
#include "ui/post_message.h"

namespace corvane::test {

const std::vector<TreeFile>& WindowTestGame() {
  static const std::vector<TreeFile> game = {{"game.exe", "MZ game"}, {"data/a.dat", std::string(900, 'a')},
                                             {"data/b.dat", std::string(100, 'b')}};
  return game;
}

WindowTest::WindowTest() {
  PublishOptions options;
  // No file reaches this size, so every file is published unzipped.
  options.zip_min_bytes = UINT64_MAX;
  site_.Publish(WindowTestGame(), options);
  std::filesystem::copy_file(kDefaultSkin, site_.Folder() + "imgdata.dll");
  WriteLauncherDat(server_.Url("/"));
}

// The window is destroyed first, in the body, before the loop, window system and web views it was
// given.
WindowTest::~WindowTest() { form_.reset(); }

void WindowTest::WriteLauncherDat(const std::string& base) const {
  WriteFile(site_.Folder() + "launcher.dat", "[Main]\r\nDomain=127.0.0.1\r\nClientCommon=" + base +
                                                 "\r\nAreaCommon=" + base + "zones/\r\nDnsServers=none\r\n");
}

void WindowTest::StartWindow() {
  WindowHooks hooks;
  hooks.trace = [this](std::string_view line) { trace_.emplace_back(line); };
  BGFormContext context(loop_, system_, site_.Folder(), hooks);
  context.web_views = &web_views_;
  context.echo_port = echo_port_;
  context.open_browser = [this](std::string_view address, std::string*) {
    browser_calls_.emplace_back(address);
    return true;
  };
  context.adapter_text = [this](int index) {
    // An index past the end, or a negative one turned huge by the cast, yields an empty string.
    return static_cast<size_t>(index) < adapters_.size() ? adapters_[static_cast<size_t>(index)] : std::string();
  };
  form_ = std::make_unique<TBGForm>(std::move(context));
}

void WindowTest::RunUntil(const std::function<bool()>& done, uint32_t limit_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the window did not get there in " << limit_ms << " ms";
      return;
    }
    // Waits for a message with a bound of 20, so done() and the deadline are checked again even
    // when nothing arrives.
    loop_.WaitMessage(20);
    loop_.PumpPending();
  }
}

void WindowTest::RunUntilIdle() {
  RunUntil([this] { return !TracedStartingWith("result ").empty() && !form_->UpdateRunning(); });
}

void WindowTest::Settle() {
  // Stops at the first round that delivers nothing, and the 100-round cap ends a window that keeps
  // queueing work for itself.
  for (int round = 0; round < 100 && loop_.PumpPending() > 0; ++round) {
  }
}

void WindowTest::Click(int x, int y) {
  // The move comes first, so the press lands as if the pointer were already over that point.
  PostMessage(form_->Handle(), WM_MOUSEMOVE, 0, PointParam(x, y));
  PostMessage(form_->Handle(), WM_LBUTTONDOWN, 0, PointParam(x, y));
  PostMessage(form_->Handle(), WM_LBUTTONUP, 0, PointParam(x, y));
}

bool WindowTest::Traced(const std::string& line) const {
  return std::find(trace_.begin(), trace_.end(), line) != trace_.end();
}

std::vector<std::string> WindowTest::TracedStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& line : trace_) {
    if (line.starts_with(prefix)) found.push_back(line);
  }
  return found;
}

std::unique_ptr<Image> WindowTest::LastFace() const {
  const HeadlessScreenRecord* screen = system_.LastScreen();
  if (screen == nullptr || screen->face.empty()) return nullptr;
  // The face is copied into an image of the client size, which must hold at least as many pixels
  // as the face.
  std::unique_ptr<Image> face = Image::Create(screen->client_size.width, screen->client_size.height);
  std::copy(screen->face.begin(), screen->face.end(), face->Pixels().begin());
  return face;
}

void WindowTest::SaveFace(const std::string& name) {
  Settle();
  const std::unique_ptr<Image> face = LastFace();
  ASSERT_NE(face, nullptr);
  // The folder name is joined to name with no separator, so it must end with one.
  std::filesystem::create_directories(CORVANE_WINDOW_FACES_DIR);
  EXPECT_TRUE(SavePngFile(*face, std::string(CORVANE_WINDOW_FACES_DIR) + name + ".png"));
}

}  // namespace corvane::test
