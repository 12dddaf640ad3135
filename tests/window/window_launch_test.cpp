// The game launch, the link buttons, the news view and the report of the launcher window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "manifest/md5_text.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "support/deflate_bytes.h"
#include "support/temp_folder.h"
#include "window/game_launch.h"
#include "window/web_links.h"
#include "window/window_fixture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Window coordinates that press the start button; after the check, the window opens the zone panel
// from there.
constexpr int kStartX = 620;
constexpr int kStartY = 475;

TEST(GameLaunch, TheClientFollowsTheServersBuild) {
  struct Case {
    int32_t version;
    std::vector<std::string> files;
    const char* program;  // "" when none is there
    // "" when the choice must carry no shell, even if the shell file is present.
    const char* shell;
  };
  const Case cases[] = {
      {3, {"gameclientyymini.bin", "ZeriVureriShell.exe", "gameclientyy.exe"}, "gameclientyymini.bin",
       "ZeriVureriShell.exe"},
      {3, {"gameclientyymini.bin", "gameclientyy.bin"}, "gameclientyymini.bin", ""},
      {3, {"gameclientyy.bin", "ZeriVureriShell.exe"}, "gameclientyy.bin", ""},
      {3, {"gameclientyy.exe", "gameclient.bin"}, "gameclientyy.exe", ""},
      {3, {"gameclient.bin"}, "", ""},
      {2, {"gameclient2.bin", "gameclient2.exe"}, "gameclient2.bin", ""},
      {2, {"gameclient2.exe", "gameclient.bin"}, "gameclient2.exe", ""},
      {1, {"gameclient.bin", "gameclient.exe"}, "gameclient.bin", ""},
      {0, {"gameclient.exe"}, "gameclient.exe", ""},
      {7, {"gameclient.exe", "gameclient2.bin"}, "gameclient.exe", ""},
      {7, {"gameclient2.bin"}, "", ""},
  };
  // Each case gets a fresh folder, so files from one case never change the choice of the next.
  for (const Case& c : cases) {
    test::TempFolder dir;
    for (const std::string& file : c.files) test::WriteFile(dir / file, "x");
    const GameClientChoice choice = ChooseGameClient(dir.Path(), c.version);
    // Several version-3 cases share their first file, so a failure is told apart by the file list
    // in the table.
    SCOPED_TRACE(std::to_string(c.version) + " " + c.files.front());
    // present must be true exactly when the case names a non-empty program.
    EXPECT_EQ(choice.present, *c.program != '\0');
    if (choice.present) {
      // Checked only when present, and as the full path inside the folder, not the bare name.
      EXPECT_EQ(choice.program, dir / c.program);
    }
    // A reported shell is also a full path; no shell compares equal to the empty string.
    EXPECT_EQ(choice.shell, *c.shell ? dir / c.shell : "");
  }
}

// The seven strings always come in this order; the first is taken from the voice flag and "/at:1"
// stays fixed in both calls.
TEST(GameLaunch, ArgumentsAreTheFormatsSevenWholeArguments) {
  TServerInfo server;
  server.Id = 101;
  server.Ip = "192.0.2.10";
  server.Port = 7000;
  server.Alias = u"S1";
  EXPECT_THAT(GameArguments(true, server, 16777343),
              ElementsAre("/voice:1", "/at:1", "/id:101", "/ip:192.0.2.10", "/port:7000", "/localnet:16777343",
                          "/servername:S1"));
  // A name with a blank stays one argument; a host from 128.0.0.0 up prints negative; the name
  // goes in code page 936.
  server.Alias = Utf8ToWide("一区 S1 /id:9");
  // A negative id is printed as is, with its sign.
  server.Id = -2;
  // 0xC8010101 is 3355508993, which is at least 2^31. Printed as a signed 32-bit value, it becomes
  // 3355508993 - 4294967296 = -939458303.
  const std::vector<std::string> args = GameArguments(false, server, 0xC8010101u);
  // The whole name, blank and "/id:9" included, stays inside the seventh element, so nothing in a
  // name can add or replace an argument.
  EXPECT_THAT(args, ElementsAre("/voice:0", "/at:1", "/id:-2", "/ip:192.0.2.10", "/port:7000", "/localnet:-939458303",
                                "/servername:" + Utf8ToAnsi("一区 S1 /id:9")));
}

TEST(WebLinks, OnlyWebAddressesReachTheBrowser) {
  const struct {
    const char* address;
    bool allowed;
  } cases[] = {
      {"http://www.example.test/", true},   {"https://www.example.test/a?b=1", true},
      {"HTTPS://WWW.EXAMPLE.TEST/", true},  {"hTtP://x", true},
      {"http://", false},                   {"https:", false},
      {"", false},                          {"file:///etc/passwd", false},
      {"FILE://C:/Windows/x.exe", false},   {"javascript:alert(1)", false},
      {"C:\\Windows\\notepad.exe", false},  {"/usr/bin/xterm", false},
      {"ftp://example.test/", false},       {" http://example.test/", false},
      {"about:blank", false},               {"httpx://example.test/", false},
  };
  // The address is streamed into the failure message so the failing case can be seen.
  for (const auto& c : cases) EXPECT_EQ(BrowserAddressAllowed(c.address), c.allowed) << c.address;
}

// "crc=" is joined with "?" when the address has no query and with "&" when it does. It goes
// before the first "#", and the fragment is kept as it was, even when it holds its own "?" or is
// empty.
TEST(WebLinks, TheCodeGoesIntoTheQueryBeforeAnyFragment) {
  const struct {
    const char* address;
    const char* expected;
  } cases[] = {
      {"http://e.test/a", "http://e.test/a?crc=C"},
      {"http://e.test/a?id=3", "http://e.test/a?id=3&crc=C"},
      {"http://e.test/a#top", "http://e.test/a?crc=C#top"},
      {"http://e.test/a?id=3#f?x=1", "http://e.test/a?id=3&crc=C#f?x=1"},
      {"http://e.test/a#", "http://e.test/a?crc=C#"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithReportCode(c.address, "C"), c.expected) << c.address;
}

// The callback gives adapter i's text, or "" past the end. The first text that is not all zeros is
// chosen, and the list running out gives "". With four all-zero adapters, the all-zero text comes
// back and the fifth adapter is never chosen.
TEST(WebLinks, TheReportCodeNamesTheFirstAdapterThatIsNotAllZero) {
  const std::string zero = "00-00-00-00-00-00";
  const struct {
    std::vector<std::string> adapters;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{zero, "00-1A-2B-3C-4D-5E"}, "00-1A-2B-3C-4D-5E"},
      {{zero}, ""},
      {{"00-1A-2B-3C-4D-5E", "AA-BB-CC-DD-EE-FF"}, "00-1A-2B-3C-4D-5E"},
      {{zero, zero, zero, zero, "AA-BB-CC-DD-EE-FF"}, zero},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReportAdapterText([&](int i) {
                return static_cast<size_t>(i) < c.adapters.size() ? c.adapters[static_cast<size_t>(i)] : "";
              }),
              c.text);
  }
  // With no adapter text, the code is still a fixed 32-digit hex digest, never empty.
  EXPECT_EQ(BuildReportCode(""), "0086507933a3563782717f93a5b02f31");  // MD5 of "95170826"
  EXPECT_EQ(BuildReportCode("00-1A-2B-3C-4D-5E"), "3b89c5aa2af9d673b1ca6ba9c99a06cd");
  // The adapter text is appended directly to the base, which already ends in "mac=". The code then
  // follows with "&", because the base already has a query.
  EXPECT_EQ(ReportAddress("http://r.test/report?mac=", "00-1A-2B-3C-4D-5E"),
            "http://r.test/report?mac=00-1A-2B-3C-4D-5E&crc=3b89c5aa2af9d673b1ca6ba9c99a06cd");
  EXPECT_EQ(ReportAddress("http://r.test/report?mac=", ""),
            "http://r.test/report?mac=&crc=0086507933a3563782717f93a5b02f31");
}

// Installs the whole test game and sets update-now to 0, so the check ends with nothing to do.
// Serves the site tree, with zone requests held behind a gate.
class WindowLaunchTest : public test::WindowTest {
protected:
  WindowLaunchTest() {
    for (const test::TreeFile& file : test::WindowTestGame()) site_.Install(file.path, file.content);
    site_.SetUpdateNow("0");
    // The zone update asks the client's own tree (everything installed: nothing to do), and
    // waits while the gate is shut.
    server_.SetHandler([gate = gate_, folder = test::ServeFolder(site_.Tree())](const test::HttpTestRequest& request) {
      // Requests outside /zones/ are served straight from the tree and are never held.
      if (!request.target.starts_with("/zones/")) return folder(request);
      while (!*gate) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      test::HttpTestRequest in_tree = request;
      // Removing the six characters of "/zones" maps "/zones/data/a.dat" to "/data/a.dat" in the
      // same tree.
      in_tree.target = request.target.substr(6);
      return folder(in_tree);
    });
    // S7's alias "Seven 7" has a blank, which is what the one-argument test relies on. S8 is the
    // zone picked mid-update in the first window test.
    const std::string servers = R"({"server":[{"name":"S7","alias":"Seven 7","ip":"127.0.0.1","port":7000,"id":7},)"
                                R"({"name":"S8","alias":"Eight","ip":"127.0.0.2","port":7008,"id":8}],)"
                                R"("dns":[{"host":"127.0.0.1"}]})";
    // config.dat holds the list zlib-compressed, the form the window reads.
    test::WriteFile(site_.Folder() + "config.dat", test::ZlibBytes(servers));
  }
  // Opening the gate lets any handler thread still waiting return, so the server can stop.
  ~WindowLaunchTest() override { *gate_ = true; }

  // A runnable client is a copy of the argument-printing helper, which writes args.txt. A
  // non-runnable one is a text file with mode 0644, so starting it fails with Permission denied.
  void InstallClient(const std::string& name, bool runnable) const {
    const std::string path = site_.Folder() + name;
    if (runnable) {
      // ASSERT here only leaves this helper; the calling test goes on.
      ASSERT_TRUE(CopyFileOverwrite(CORVANE_PRINT_ARGS, path));
    } else {
      test::WriteFile(path, "not a program");
      ::chmod(path.c_str(), 0644);
    }
  }
  // Integer halves give the centre: Left 80 and Width 140 click x = 150.
  void ClickControl(const TZrControl& c) {
    Click(c.Left() + c.Width() / 2, c.Top() + c.Height() / 2);
    Settle();
  }
  // The check, the zone panel, a zone and the enter button.
  void EnterZone(size_t zone) {
    // Waits for the server list and a finished check with nothing to update before pressing start.
    StartWindow();
    RunUntil([this] { return !TracedStartingWith("servers ").empty() && Traced("result 0 mode 0"); });
    Click(kStartX, kStartY);
    Settle();
    ClickControl(*form_->Zones()->ZoneButtons()[zone]);
    ClickControl(form_->Controls().btnEnterGame);
  }
  // What the client wrote, once it has written its last argument: it runs on by itself.
  std::string ClientArgs(const std::string& last) {
    const std::string path = site_.Folder() + "args.txt";
    std::string args;
    RunUntil([&] {
      args = FileExists(path) ? test::ReadFile(path) : std::string();
      return args.ends_with(last + "\n");
    });
    return args;
  }

  // Open by default, so only a test that shuts it holds the zone update.
  std::shared_ptr<std::atomic<bool>> gate_ = std::make_shared<std::atomic<bool>>(true);
};

// Because the gate is shut, the zone update stays running after enter. The launch must use S8, the
// server selected when the update ends, not S7, which was selected at enter.
TEST_F(WindowLaunchTest, TheChosenZonesClientStartsWithItsArgumentsAndTheWindowEnds) {
  InstallClient("gameclient.bin", true);
  *gate_ = false;
  // Voice off, S7 chosen and entered; while its zone update runs the player picks S8.
  StartWindow();
  RunUntil([this] { return !TracedStartingWith("servers ").empty() && Traced("result 0 mode 0"); });
  // Unchecks voice, so the client gets /voice:0 and the ini records voice off.
  ClickControl(form_->Controls().cbVoice);
  Click(kStartX, kStartY);
  Settle();
  ClickControl(*form_->Zones()->ZoneButtons()[0]);
  ClickControl(form_->Controls().btnEnterGame);
  ASSERT_TRUE(form_->UpdateRunning());
  // Mode 1 is the zone update started by the enter button; the first check was mode 0.
  EXPECT_EQ(form_->UpdateMode(), 1);
  ClickControl(*form_->Zones()->ZoneButtons()[1]);
  EXPECT_EQ(form_->SelectedServer().Id, 8);
  *gate_ = true;
  // Only after the gate opens does the update finish and the window end.
  RunUntil([this] { return form_->Ending(); });
  EXPECT_TRUE(Traced("result 0 mode 1"));
  const std::string folder = site_.Folder();
  EXPECT_TRUE(Traced("launch " + folder + "gameclient.bin /voice:0 /at:1 /id:8 /ip:127.0.0.2 /port:7008 "
                     "/localnet:16777343 /servername:Eight"));
  // The window hides its screen and asks the system to end exactly once.
  EXPECT_FALSE(system_.LastScreen()->visible);
  EXPECT_EQ(system_.EndRequests(), 1);
  const std::string args = ClientArgs("/servername:Eight");
  // The helper's output is the site folder without its trailing "/", then the program path, then
  // each argument on its own line.
  EXPECT_EQ(args, folder.substr(0, folder.size() - 1) + "\n" + folder +
                      "gameclient.bin\n/voice:0\n/at:1\n/id:8\n/ip:127.0.0.2\n/port:7008\n/localnet:16777343\n"
                      "/servername:Eight\n");
  // A successful launch stores the launched server and the voice choice in gameclient.ini.
  EXPECT_EQ(GameClientIni(folder + "gameclient.ini").ReadLastServer(), 8);
  EXPECT_FALSE(GameClientIni(folder + "gameclient.ini").ReadVoice());
}

TEST_F(WindowLaunchTest, ANameWithABlankArrivesAsOneArgument) {
  InstallClient("gameclient.exe", true);
  // Nothing here unchecks voice, so the argument stays /voice:1.
  EnterZone(0);
  RunUntil([this] { return form_->Ending(); });
  const std::string args = ClientArgs("/servername:Seven 7");
  EXPECT_THAT(args, ::testing::EndsWith("/voice:1\n/at:1\n/id:7\n/ip:127.0.0.1\n/port:7000\n/localnet:16777343\n"
                                        "/servername:Seven 7\n"));
  EXPECT_EQ(GameClientIni(site_.Folder() + "gameclient.ini").ReadLastServer(), 7);
}

// With gameclient.bin missing, the status names gameclient.exe as not found. A present but
// non-executable gameclient.bin reports the system's error text.
TEST_F(WindowLaunchTest, AGameThatDoesNotStartLeavesTheWindowUpWithTheReason) {
  const struct {
    const char* client;
    bool present;
    const char* status;
  } cases[] = {
      {"gameclient.bin", false, "启动游戏失败：找不到 gameclient.exe"},
      {"gameclient.bin", true, "启动游戏失败：gameclient.bin: Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Clears what the previous case traced, so the "launch " check sees only this case.
    trace_.clear();
    // Removes the previous case's client, so the missing-file case really has none.
    std::filesystem::remove(site_.Folder() + c.client);
    if (c.present) InstallClient(c.client, false);
    EnterZone(0);
    RunUntil([this] { return Traced("result 0 mode 1"); });
    Settle();
    // The status is kept in the ANSI code page and converted to UTF-8 for comparison.
    EXPECT_EQ(AnsiToUtf8(form_->StatusText()), c.status);
    EXPECT_FALSE(form_->Ending());
    EXPECT_TRUE(system_.LastScreen()->visible);
    EXPECT_TRUE(form_->Controls().btnEnterGame.Enabled()) << "the player may try again";
    // A failed start writes no last server, so the ini still reads 0.
    EXPECT_EQ(GameClientIni(site_.Folder() + "gameclient.ini").ReadLastServer(), 0);
    EXPECT_THAT(TracedStartingWith("launch "), IsEmpty());
    // Destroys the window, so the next case starts a new one.
    form_.reset();
  }
}

// Same installed game as the launch fixture, but no held zone requests. The adapter list is zero
// first and 00-1A-2B-3C-4D-5E second, so the report code is 3b89c5aa2af9d673b1ca6ba9c99a06cd.
class WindowWebTest : public test::WindowTest {
protected:
  WindowWebTest() {
    for (const test::TreeFile& file : test::WindowTestGame()) site_.Install(file.path, file.content);
    site_.SetUpdateNow("0");
    adapters_ = {"00-00-00-00-00-00", "00-1A-2B-3C-4D-5E"};
  }
  // ClientCommon points at the test server. The link pages mix allowed addresses, including an
  // upper-case scheme, with a javascript: one that must be refused. extra adds keys such as
  // DownReportPage.
  void WritePages(const std::string& extra) const {
    test::WriteFile(site_.Folder() + "launcher.dat",
                    "[Main]\r\nDomain=127.0.0.1\r\nClientCommon=" + server_.Url("/") + "\r\nDnsServers=none\r\n" +
                        "HomePage=https://home.test/\r\nRegistryPage=http://reg.test/r?x=1\r\n"
                        "DownPage=javascript:alert(1)\r\nServicePage=HTTP://SERVICE.TEST/\r\n"
                        "NewsPage=http://news.test/news.html\r\n" + extra);
  }
  void ClickControl(const TZrControl& c) {
    Click(c.Left() + c.Width() / 2, c.Top() + c.Height() / 2);
    Settle();
  }
};

TEST_F(WindowWebTest, TheLinkButtonsOpenTheirWebPagesOnly) {
  WritePages("");
  StartWindow();
  RunUntilIdle();
  const LauncherControls& c = form_->Controls();
  // Clicks all six link buttons in order; each click is settled before the next.
  for (const TZrButton* button : {&c.ZrBtn1, &c.ZrBtn2, &c.ZrBtn3, &c.ZrBtn4, &c.ZrBtn5, &c.ZrBtn6}) {
    ClickControl(*button);
  }
  // Only the three allowed pages reach the browser, in click order and unchanged, with no report
  // code added.
  EXPECT_THAT(browser_calls_, ElementsAre("https://home.test/", "http://reg.test/r?x=1", "HTTP://SERVICE.TEST/"));
  EXPECT_TRUE(Traced("browser refused javascript:alert(1)"));
}

TEST_F(WindowWebTest, OneNewsViewHandsItsLinksOnWithTheCode) {
  WritePages("");
  StartWindow();
  RunUntilIdle();
  // Exactly one view, placed at 40,161 and sized 738 by 239, loaded once with NewsPage.
  ASSERT_EQ(web_views_.Views().size(), 1u);
  const HeadlessWebViewRecord& view = *web_views_.Views()[0];
  EXPECT_EQ(view.area.x, 40);
  EXPECT_EQ(view.area.y, 161);
  EXPECT_EQ(view.area.width, 738);
  EXPECT_EQ(view.area.height, 239);
  EXPECT_THAT(view.navigations, ElementsAre("http://news.test/news.html"));
  EXPECT_TRUE(view.visible);

  const std::string code = "3b89c5aa2af9d673b1ca6ba9c99a06cd";
  // Every new-window request is accepted by the view. Only the http and https ones reach the
  // browser, with the code put in by the same rule as WithReportCode.
  for (const char* address : {"http://news.test/a?id=3#top", "https://news.test/b", "file:///etc/passwd",
                              "javascript:void(0)", ""}) {
    ASSERT_TRUE(web_views_.RaiseNewWindow(address));
  }
  EXPECT_THAT(browser_calls_,
              ElementsAre("http://news.test/a?id=3&crc=" + code + "#top", "https://news.test/b?crc=" + code));

  // Opening the zone panel hides the news view but keeps it; the count stays 1.
  Click(kStartX, kStartY);
  Settle();
  EXPECT_EQ(form_->Layout(), WindowLayout::kZone);
  EXPECT_FALSE(view.visible) << "the zone panel shows where the news was";
  EXPECT_EQ(web_views_.Views().size(), 1u);
}

TEST_F(WindowWebTest, AFullPackageUpdateOpensTheReportOnceAndTheNewsAgainInTheSameView) {
  PublishOptions options;
  // No file reaches zip_min_bytes, so none is compressed. The files are published as a package,
  // the installed copies are removed, and update-now is set to 2.
  options.zip_min_bytes = UINT64_MAX;
  options.package = true;
  site_.Publish(test::WindowTestGame(), options);
  for (const test::TreeFile& file : test::WindowTestGame()) std::filesystem::remove(site_.Folder() + file.path);
  site_.SetUpdateNow("2");
  WritePages("DownReportPage=http://report.test/r?mac=\r\n");
  StartWindow();
  RunUntil([this] { return Traced("result 1 mode 0") && !form_->UpdateRunning(); });
  Settle();
  EXPECT_EQ(site_.Installed("data/a.dat"), std::string(900, 'a'));
  // The report page opens once, carrying the adapter text and its code.
  EXPECT_THAT(browser_calls_, ElementsAre("http://report.test/r?mac=00-1A-2B-3C-4D-5E&crc=3b89c5aa2af9d673b1ca6ba9c99a06cd"));
  ASSERT_EQ(web_views_.Views().size(), 1u);
  // After the update the same view loads the news a second time instead of a new view being made.
  EXPECT_THAT(web_views_.Views()[0]->navigations,
              ElementsAre("http://news.test/news.html", "http://news.test/news.html"));
  EXPECT_TRUE(web_views_.Views()[0]->visible);
}

}  // namespace
}  // namespace corvane
