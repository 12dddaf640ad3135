// The zone panel of the launcher window: the grid, the preselection, the lights and the hint,
// reloads of the server list, and choosing a zone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "skin/skin_library.h"
#include "support/deflate_bytes.h"
#include "support/echo_test_server.h"
#include "ui/messages.h"
#include "ui/post_message.h"
#include "window/window_fixture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Window coordinates that press the start button to open the zone panel.
constexpr int kStartX = 620;
constexpr int kStartY = 475;

// A server as the tests need it: default_flag marks the default server, and the ip decides whether
// the echo probe gets an answer.
struct ServerSpec {
  int32_t id = 0;
  int32_t recommend = 0;
  std::string ip = "127.0.0.1";
  int32_t default_flag = 0;
};

std::string ServerJson(const ServerSpec& s) {
  return "{\"name\":\"S" + std::to_string(s.id) + "\",\"ip\":\"" + s.ip + "\",\"port\":7000,\"id\":" +
         std::to_string(s.id) + ",\"recommend\":" + std::to_string(s.recommend) +
         ",\"default\":" + std::to_string(s.default_flag) + "}";
}

// recommended servers 101, 102, ...; zones 1, 2, ... (zone 2 and every fourth after it marked
// recommend 1).
std::vector<ServerSpec> Servers(int recommended, int zones) {
  std::vector<ServerSpec> servers;
  // Recommended servers carry recommend 2 and ids from 101, so they never clash with the zone ids.
  for (int i = 1; i <= recommended; ++i) servers.push_back({100 + i, 2});
  // Servers(2,3) gives 101 and 102 with recommend 2, then zone 1 with 0, zone 2 with 1 and zone 3
  // with 0.
  for (int i = 1; i <= zones; ++i) servers.push_back({i, i % 4 == 2 ? 1 : 0});
  return servers;
}

// Installs the whole test game with update-now 0, so the check normally ends with nothing to do.
class WindowZonesTest : public test::WindowTest {
protected:
  WindowZonesTest() {
    for (const test::TreeFile& file : test::WindowTestGame()) site_.Install(file.path, file.content);
    site_.SetUpdateNow("0");
  }

  void WriteServers(const std::vector<ServerSpec>& servers) const {
    std::string json = "{\"server\":[";
    // A comma goes before every object but the first. There is no dns key, and the zlib bytes
    // replace config.dat.
    for (size_t i = 0; i < servers.size(); ++i) json += (i ? "," : "") + ServerJson(servers[i]);
    test::WriteFile(site_.Folder() + "config.dat", test::ZlibBytes(json + "]}"));
  }
  void WriteGameClientIni(const std::string& lines) const {
    // The file is replaced whole, so UpdateNow=0 is written again along with the given lines.
    test::WriteFile(site_.Folder() + "gameclient.ini", "[Main]\r\nUpdateNow=0\r\n" + lines);
  }
  // Until the window has read config.dat this many times and the check has ended.
  void StartAndLoad(size_t loads = 1) {
    StartWindow();
    // All three must hold: enough list loads, a result traced, and no run still going.
    RunUntil([&] { return TracedStartingWith("servers ").size() >= loads && !TracedStartingWith("result ").empty() &&
                          !form_->UpdateRunning(); });
  }
  void OpenZonePanel() {
    Click(kStartX, kStartY);
    RunUntil([this] { return form_->Layout() == WindowLayout::kZone; });
    Settle();
  }
  // x chooses the horizontal centre, otherwise the vertical one, by integer halves.
  static int Centre(const TZrControl& c, bool x) { return x ? c.Left() + c.Width() / 2 : c.Top() + c.Height() / 2; }
  void ClickControl(const TZrControl& c) {
    Click(Centre(c, true), Centre(c, false));
    Settle();
  }
  // The names shown by a block, "" for a hidden button.
  static std::vector<std::string> Shown(const std::array<TZrButton*, kZoneBlockSize>& block) {
    std::vector<std::string> names;
    // A hidden button counts as "", whatever text it still holds.
    for (const TZrButton* b : block) names.push_back(b->Visible() ? WideToUtf8(b->WideText()) : "");
    return names;
  }
  const std::array<TZrButton*, kZoneBlockSize>& ZoneButtons() const { return form_->Zones()->ZoneButtons(); }
  const std::array<TZrButton*, kZoneBlockSize>& RecButtons() const { return form_->Zones()->RecommendedButtons(); }
  // The lower arrow of the scroll bar: one row down.
  void ScrollDown() {
    const TZrScrollbar& bar = form_->Controls().ZrScrollbar;
    // Two pixels above the bar's bottom edge lands inside its lower arrow.
    Click(bar.Left() + bar.Width() / 2, bar.Top() + bar.Height() - 2);
    Settle();
  }
};

// 13 zones make four rows of four, and a block of eight shows two rows. The bar therefore has Max
// 4 and PageSize 2, and its position runs from 0 to 2.
TEST_F(WindowZonesTest, TwoRecommendedAndThirteenZonesFillTheGridAndPageByRows) {
  WriteServers(Servers(2, 13));
  StartAndLoad();
  // With no ini and no default flag, the first recommended server is preselected.
  EXPECT_TRUE(Traced("servers 2 recommended 13 zones, selected 101"));
  EXPECT_THAT(Shown(RecButtons()), ElementsAre("S101", "S102", "", "", "", "", "", ""));
  EXPECT_THAT(Shown(ZoneButtons()), ElementsAre("S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8"));
  const std::unique_ptr<SkinLibrary> skin = SkinLibrary::Open(test::kDefaultSkin, nullptr);
  const std::unique_ptr<Image> normal = skin->Fetch("zone_normal");
  for (int k = 0; k < kZoneBlockSize; ++k) {
    const TZrButton& rec = *RecButtons()[static_cast<size_t>(k)];
    const TZrButton& zone = *ZoneButtons()[static_cast<size_t>(k)];
    // Buttons sit four to a row, 156 apart across and 42 apart down. Recommended buttons start at
    // y 204, zones at y 310.
    EXPECT_EQ(rec.Left(), 80 + 156 * (k % 4));
    EXPECT_EQ(rec.Top(), 204 + 42 * (k / 4));
    EXPECT_EQ(zone.Left(), 80 + 156 * (k % 4));
    EXPECT_EQ(zone.Top(), 310 + 42 * (k / 4));
    EXPECT_EQ(zone.Width(), normal->Width());
    EXPECT_EQ(rec.Height(), normal->Height());
    // Recommended servers are drawn in bold with colour 0; zones are drawn in yellow, not bold.
    EXPECT_EQ(rec.Font().color, 0u);
    EXPECT_TRUE(rec.Font().bold);
    EXPECT_EQ(zone.Font().color, kClYellow);
    EXPECT_FALSE(zone.Font().bold);
    EXPECT_NE(zone.StateImage(TZrButton::kNormal), nullptr);
  }
  // Recommended servers carry the new-zone badge; a zone with recommend 1 the recommended one.
  const Image* new_badge = RecButtons()[0]->Badge();
  EXPECT_NE(new_badge, nullptr);
  EXPECT_EQ(RecButtons()[1]->Badge(), new_badge);
  EXPECT_EQ(ZoneButtons()[0]->Badge(), nullptr);
  EXPECT_NE(ZoneButtons()[1]->Badge(), nullptr);
  EXPECT_NE(ZoneButtons()[1]->Badge(), new_badge);

  const TZrScrollbar& bar = form_->Controls().ZrScrollbar;
  EXPECT_TRUE(bar.Visible());
  EXPECT_EQ(bar.Max(), 4);
  EXPECT_EQ(bar.PageSize(), 2);
  OpenZonePanel();
  ScrollDown();
  EXPECT_EQ(bar.Position(), 1);
  EXPECT_THAT(Shown(ZoneButtons()), ElementsAre("S5", "S6", "S7", "S8", "S9", "S10", "S11", "S12"));
  // The second press would go past position 2, so it changes nothing.
  ScrollDown();
  ScrollDown();  // clamped at the last page
  EXPECT_EQ(bar.Position(), 2);
  EXPECT_THAT(Shown(ZoneButtons()), ElementsAre("S9", "S10", "S11", "S12", "S13", "", "", ""));
  EXPECT_NE(ZoneButtons()[1]->Badge(), nullptr) << "S10 is marked recommend 1";
  // At position 2, button 4 shows S13.
  ClickControl(*ZoneButtons()[4]);
  EXPECT_EQ(form_->SelectedServer().Id, 13);
  EXPECT_EQ(WideToUtf8(form_->Controls().lbCurSelSrv.WideText()), "S13");
  EXPECT_EQ(WideToUtf8(form_->Controls().lbLstSelSrv.WideText()), "S101") << "the last server stays";
}

TEST_F(WindowZonesTest, PreselectionComesFromLastServer) {
  struct Case {
    const char* ini;
    int32_t selected;
    bool voice;
  };
  // An unknown or missing lastserver falls back to the server with the default flag, 102 here.
  // With no Voice line, voice is checked.
  const Case cases[] = {
      {"lastserver=7\r\nVoice=0\r\n", 7, false},  // a zone
      {"lastserver=102\r\n", 102, true},         // a recommended server
      {"lastserver=55\r\n", 102, true},          // unknown: the default server
      {"", 102, true},                           // none: the default server
  };
  std::vector<ServerSpec> servers = Servers(2, 8);
  // servers[1] is 102, the second recommended server.
  servers[1].default_flag = 1;
  WriteServers(servers);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    trace_.clear();
    WriteGameClientIni(c.ini);
    StartAndLoad();
    EXPECT_EQ(form_->SelectedServer().Id, c.selected);
    const std::string name = "S" + std::to_string(c.selected);
    EXPECT_EQ(WideToUtf8(form_->Controls().lbCurSelSrv.WideText()), name);
    EXPECT_EQ(WideToUtf8(form_->Controls().lbLstSelSrv.WideText()), name);
    EXPECT_EQ(form_->Controls().cbVoice.Checked(), c.voice);
    // Destroys the window, so each case reads its ini in a new one.
    form_.reset();
  }
}

TEST_F(WindowZonesTest, LightsFollowTheProbeValues) {
  // Below 0 is gray, 0 to 399 green, 400 to 599 yellow, and 600 and up red.
  EXPECT_EQ(LightFor(-1), ZoneLight::kGray);
  EXPECT_EQ(LightFor(0), ZoneLight::kGreen);
  EXPECT_EQ(LightFor(399), ZoneLight::kGreen);
  EXPECT_EQ(LightFor(400), ZoneLight::kYellow);
  EXPECT_EQ(LightFor(599), ZoneLight::kYellow);
  EXPECT_EQ(LightFor(600), ZoneLight::kRed);

  // Zone 1 answers on 127.0.0.1; nothing answers for zone 2 on 127.0.0.2.
  test::EchoTestServer echo;
  // The window probes zones on this port, so only the echo server's address answers.
  echo_port_ = echo.Port();
  WriteServers({{1, 0, "127.0.0.1"}, {2, 0, "127.0.0.2"}});
  StartAndLoad();
  OpenZonePanel();
  // The face is composed again once the lights it shows have changed.
  RunUntil([this] { return Traced("lights green gray"); });
  Settle();
  const std::unique_ptr<SkinLibrary> skin = SkinLibrary::Open(test::kDefaultSkin, nullptr);
  const std::unique_ptr<Image> face = LastFace();
  ASSERT_NE(face, nullptr);
  const struct {
    int k;
    const char* light;
  } expected[] = {{0, "zone_statu_green"}, {1, "zone_statu_gray"}};
  for (const auto& e : expected) {
    const std::unique_ptr<Image> light = skin->Fetch(e.light);
    ASSERT_NE(light, nullptr);
    const int cx = light->Width() / 2;
    const int cy = light->Height() / 2;
    // The light is drawn 13 px left of and 3 px above its zone button (80 - 67, 310 - 307). For k
    // = 1 its centre is at x 223 + cx.
    EXPECT_EQ(face->Pixel(67 + 156 * e.k + cx, 307 + cy), light->Pixel(cx, cy)) << e.light;
  }
  // A zone that never answered keeps the unknown round trip, -1.
  EXPECT_EQ(form_->Servers().Zones()[1]->Latency, -1);
}

TEST_F(WindowZonesTest, HintAppearsAfterARestAndGoesAfterFiveSecondsOrWhenTheZoneFallsSilent) {
  FakeClock clock;
  // The window's ticks come from the fake clock, so timers move only when advance is called.
  const ScopedClockOverride override_ticks(&clock, nullptr);
  test::EchoTestServer echo;
  echo_port_ = echo.Port();
  WriteServers({{1, 0, "127.0.0.1"}});
  StartWindow();
  const auto advance = [&](uint32_t ms) {
    // Moves the clock in 10 ms steps and settles after each one, so every timer due on the way
    // fires in order.
    for (uint32_t done = 0; done < ms; done += 10) {
      clock.Advance(10);
      Settle();
    }
  };
  // The loop's timers run on the fake clock, so it is driven by hand here.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Real time bounds the wait, while fake time moves 30 ms each round, until the list, the check
  // and a first measured round trip are all there.
  while (TracedStartingWith("servers ").empty() || TracedStartingWith("result ").empty() || form_->UpdateRunning() ||
         form_->Servers().Zones()[0]->Latency < 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the check and the first probe did not end";
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    advance(30);
  }
  Click(kStartX, kStartY);
  Settle();
  ASSERT_EQ(form_->Layout(), WindowLayout::kZone);
  const TZrButton& zone = *ZoneButtons()[0];
  PostMessage(form_->Handle(), WM_MOUSEMOVE, 0, PointParam(Centre(zone, true), Centre(zone, false)));
  Settle();
  advance(60);
  // After 60 ms of rest the 100 ms delay has not passed; after 120 ms it has.
  EXPECT_FALSE(form_->Hint().Shown()) << "the pointer has not rested 100 ms";
  advance(60);
  ASSERT_TRUE(form_->Hint().Shown());
  EXPECT_EQ(WideToUtf8(form_->Hint().Text()), std::to_string(form_->Servers().Zones()[0]->Latency.load()) + "ms");
  // At 4820 ms the hint is still up. At 5120 ms, five seconds after it appeared, it is gone.
  advance(4700);
  EXPECT_TRUE(form_->Hint().Shown());
  advance(300);
  EXPECT_FALSE(form_->Hint().Shown()) << "hidden after 5 s";
  // A one-pixel move on the same button does not bring the hint back.
  PostMessage(form_->Handle(), WM_MOUSEMOVE, 0, PointParam(Centre(zone, true) + 1, Centre(zone, false)));
  advance(200);
  EXPECT_FALSE(form_->Hint().Shown()) << "not again until the pointer comes back";

  // Back on the button after leaving it: the hint comes again, and goes when the zone stops
  // answering (its round trip becomes unknown at the probe after a missed one).
  PostMessage(form_->Handle(), WM_MOUSEMOVE, 0, PointParam(5, 5));
  Settle();
  PostMessage(form_->Handle(), WM_MOUSEMOVE, 0, PointParam(Centre(zone, true), Centre(zone, false)));
  advance(150);
  ASSERT_TRUE(form_->Hint().Shown());
  echo.SetMode(test::EchoMode::kSilent);
  // Up to three probe spacings are waited while the zone is silent. Each round leaves the button
  // and comes back, so the hint is judged on fresh latency.
  for (int probe = 0; probe < 3 && form_->Servers().Zones()[0]->Latency >= 0; ++probe) {
    advance(kProbeSpacingMs);
    PostMessage(form_->Handle(), WM_MOUSEMOVE, 0, PointParam(5, 5));
    PostMessage(form_->Handle(), WM_MOUSEMOVE, 0, PointParam(Centre(zone, true), Centre(zone, false)));
    advance(150);
  }
  EXPECT_EQ(form_->Servers().Zones()[0]->Latency, -1);
  EXPECT_FALSE(form_->Hint().Shown()) << "no stale round trip";
}

// The reload after a client update: the panel follows the new list, and a button that shows
// nothing any more chooses nothing.
class WindowZonesReloadTest : public WindowZonesTest {
protected:
  // The installation misses a file, whose fetch waits until Release.
  WindowZonesReloadTest() {
    // Without b.dat the check starts a client update, whose fetch of b.dat is held so the list can
    // be changed meanwhile.
    std::filesystem::remove(site_.Folder() + "data/b.dat");
    // The release flag is captured by shared pointer, so waiting server threads can still read it
    // after the fixture is gone.
    server_.SetHandler([released = released_, folder = test::ServeFolder(site_.Tree())](
                           const test::HttpTestRequest& request) {
      while (request.target == "/data/b.dat" && !*released) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return folder(request);
    });
  }
  // Frees any fetch still held, so the server threads can end.
  ~WindowZonesReloadTest() override { *released_ = true; }

  // Shared with the server's threads, which may outlive the test's own fields.
  std::shared_ptr<std::atomic<bool>> released_ = std::make_shared<std::atomic<bool>>(false);
};

// The list is loaded at start and reloaded after the held client update. The second "servers"
// trace marks that reload.
TEST_F(WindowZonesReloadTest, AReloadWithFewerZonesOrAFailedOneLeavesNoButtonPointingIntoIt) {
  struct Case {
    const char* what;
    std::function<void(const std::string& config_dat)> change;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"five zones and no recommended server", [this](const std::string&) { WriteServers(Servers(0, 5)); },
       {"S1", "S2", "S3", "S4", "S5", "", "", ""}},
      {"damaged", [](const std::string& path) { test::WriteFile(path, "not zlib"); },
       {"", "", "", "", "", "", "", ""}},
      {"removed", [](const std::string& path) { std::filesystem::remove(path); },
       {"", "", "", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trace_.clear();
    *released_ = false;
    // The previous case's update installed b.dat, so it is removed again to make this run update
    // too.
    std::filesystem::remove(site_.Folder() + "data/b.dat");
    // One recommended server and 13 zones make the bar visible and allow scrolling to position 2.
    WriteServers(Servers(1, 13));
    StartWindow();
    RunUntil([this] { return !TracedStartingWith("servers ").empty() && Traced("layout updating"); });
    EXPECT_TRUE(form_->Controls().ZrScrollbar.Visible());
    ScrollDown();
    ScrollDown();
    EXPECT_EQ(form_->Controls().ZrScrollbar.Position(), 2);
    // Changes config.dat while the b.dat fetch is held, so only the reload sees the change.
    c.change(site_.Folder() + "config.dat");
    *released_ = true;
    RunUntil([this] { return TracedStartingWith("servers ").size() >= 2; });
    EXPECT_THAT(Shown(ZoneButtons()), ElementsAreArray(c.shown));
    // After any of the three reloads the bar is hidden and reset to 0, with no recommended button
    // shown.
    EXPECT_FALSE(form_->Controls().ZrScrollbar.Visible());
    EXPECT_EQ(form_->Controls().ZrScrollbar.Position(), 0);
    EXPECT_FALSE(RecButtons()[0]->Visible());
    // Where a button showed a server before the reload and shows none now, a click chooses nothing.
    const int32_t before = form_->SelectedServer().Id;
    // The recommended button showed S101 before the reload and shows nothing now, so its click
    // must not change the selection.
    ClickControl(*RecButtons()[0]);
    for (size_t k = 0; k < c.shown.size(); ++k) {
      if (c.shown[k].empty()) ClickControl(*ZoneButtons()[k]);
    }
    EXPECT_EQ(form_->SelectedServer().Id, before);
    form_.reset();
  }
}

}  // namespace
}  // namespace corvane
