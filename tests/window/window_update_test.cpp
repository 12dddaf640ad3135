// The launcher window through whole update runs against the loopback test server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/codepage.h"
#include "support/http_test_responses.h"
#include "ui/messages.h"
#include "ui/post_message.h"
#include "ui/status_text.h"
#include "update/md5_text.h"
#include "window/window_fixture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The centre of the start button.
constexpr int kStartX = 620;
constexpr int kStartY = 475;

class WindowUpdateTest : public test::WindowTest {
protected:
  void InstallAll() {
    for (const test::TreeFile& file : test::WindowTestGame()) site_.Install(file.path, file.content);
  }
  std::u16string Prompt() const { return form_->Controls().lbUpdatePrompt.WideText(); }
};

TEST_F(WindowUpdateTest, AnUpToDateInstallationIsCheckedAndShownAsLatest) {
  InstallAll();
  site_.SetUpdateNow("0");
  StartWindow();
  RunUntilIdle();
  EXPECT_THAT(TracedStartingWith("layout "), ElementsAre("layout progress"));
  EXPECT_THAT(TracedStartingWith("prompt "), ElementsAre("prompt 正在检查更新", "prompt 最新版本"));
  EXPECT_THAT(TracedStartingWith("result "), ElementsAre("result 0 mode 0"));
  EXPECT_EQ(trace_.back(), "status 100%");
  EXPECT_EQ(site_.UpdateNow(), "0");
  EXPECT_TRUE(form_->Controls().ZrStart.Enabled());
  EXPECT_EQ(form_->Controls().ZrPTotal.Position(), form_->Controls().ZrPTotal.Max());
}

TEST_F(WindowUpdateTest, AMissingFileIsFetchedInTheUpdatingLayoutAndVerified) {
  InstallAll();
  std::filesystem::remove(site_.Folder() + "data/b.dat");
  site_.SetUpdateNow("0");
  StartWindow();
  RunUntil([this] { return Traced("result 1 mode 0") && !form_->UpdateRunning(); });
  EXPECT_THAT(TracedStartingWith("result "), ElementsAre("result 2 mode 0", "result 1 mode 0"));
  EXPECT_THAT(TracedStartingWith("layout "), ElementsAre("layout progress", "layout updating", "layout progress"));
  EXPECT_EQ(TracedStartingWith("prompt ").back(), "prompt 最新版本");
  EXPECT_TRUE(Traced("prompt 正在更新"));
  EXPECT_EQ(site_.Installed("data/b.dat"), std::string(100, 'b'));
  EXPECT_THAT(site_.Installed("data/update.local"), HasSubstr("b.dat=" + Md5Text(std::string(100, 'b')) + "-"));
  EXPECT_EQ(site_.UpdateNow(), "0");
  EXPECT_TRUE(form_->Controls().ZrStart.Enabled());
}

TEST_F(WindowUpdateTest, AFailedRunIsShownAsAFailureWithItsOwnText) {
  WriteLauncherDat("http://127.0.0.1:1/");
  StartWindow();
  RunUntilIdle();
  EXPECT_THAT(TracedStartingWith("result "), ElementsAre("result 4 mode 0"));
  EXPECT_EQ(TracedStartingWith("prompt ").back(), "prompt 更新失败");
  EXPECT_FALSE(Traced("prompt 最新版本"));
  EXPECT_FALSE(Traced("status 100%"));
  EXPECT_THAT(AnsiToUtf8(form_->StatusText()), HasSubstr("[网络故障]"));
  // The status line shows that text once the refresh timer has run.
  RunUntil([this] { return WideToUtf8(form_->Controls().LBStatus.WideText()).starts_with("[网络故障]"); });
  // The bars keep what the run posted last instead of the window's 100 of 100.
  EXPECT_NE(form_->Controls().ZrPTotal.Max(), 100);
  EXPECT_TRUE(form_->Controls().ZrStart.Enabled()) << "the player may still go on to the zones";
  EXPECT_THAT(site_.RunLog(), Not(IsEmpty()));
}

TEST_F(WindowUpdateTest, StartPressedDuringACheckThatFindsWorkWaitsForTheClientUpdate) {
  InstallAll();
  std::filesystem::remove(site_.Folder() + "data/b.dat");
  site_.SetUpdateNow("0");
  // The manifest comes late, so the press certainly falls into the check.
  server_.SetHandler([folder = test::ServeFolder(site_.Tree())](const test::HttpTestRequest& request) {
    if (request.target == "/update.json") std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return folder(request);
  });
  StartWindow();
  RunUntil([this] { return form_->UpdateRunning(); });
  EXPECT_FALSE(form_->Controls().ZrStart.Enabled());
  Click(kStartX, kStartY);
  RunUntil([this] { return Traced("result 1 mode 0") && !form_->UpdateRunning(); });
  EXPECT_THAT(TracedStartingWith("result "), ElementsAre("result 2 mode 0", "result 1 mode 0"));
  EXPECT_FALSE(Traced("layout zone"));
  EXPECT_EQ(form_->UpdateMode(), 0);
  EXPECT_EQ(site_.Installed("data/b.dat"), std::string(100, 'b'));
  // Once the client update has ended the same press opens the zone layout.
  Click(kStartX, kStartY);
  RunUntil([this] { return form_->Layout() == WindowLayout::kZone; });
  EXPECT_EQ(form_->UpdateMode(), 1);
  EXPECT_FALSE(form_->UpdateRunning()) << "the zone update waits for the enter button";
}

TEST_F(WindowUpdateTest, AResultFromNoRunIsIgnored) {
  InstallAll();
  site_.SetUpdateNow("0");
  StartWindow();
  RunUntilIdle();
  trace_.clear();
  PostMessage(form_->Handle(), WM_UPDATEDONE, static_cast<uint32_t>(UpdateResult::kSingleFilesNeeded), 0);
  RunUntil([this] { return !trace_.empty(); });
  EXPECT_THAT(trace_, ElementsAre("ignored result 2 mode 0"));
  EXPECT_FALSE(form_->UpdateRunning());
}

TEST_F(WindowUpdateTest, ClosingDuringARunStopsItAndEndsTheApplication) {
  site_.SetUpdateNow("1");
  server_.SetHandler([folder = test::ServeFolder(site_.Tree())](const test::HttpTestRequest& request) {
    if (request.target != "/update.json") std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return folder(request);
  });
  StartWindow();
  RunUntil([this] { return form_->UpdateRunning(); });
  const auto start = std::chrono::steady_clock::now();
  PostMessage(form_->Handle(), WM_CLOSE, 0, 0);
  RunUntil([this] { return form_->Ending(); });
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_FALSE(form_->UpdateRunning());
  EXPECT_EQ(system_.EndRequests(), 1);
  EXPECT_FALSE(system_.LastScreen()->visible);
  EXPECT_EQ(site_.UpdateNow(), "1") << "the next start goes on with the update";
  EXPECT_TRUE(TracedStartingWith("result ").empty());
}

// The downloader's threads post while the timers refresh the bars (a race here is TSan's to find).
TEST_F(WindowUpdateTest, ADownloadInProgressMovesTheBarsAndClosingStopsIt) {
  InstallAll();
  std::filesystem::remove(site_.Folder() + "data/a.dat");
  site_.SetUpdateNow("0");
  server_.SetHandler([folder = test::ServeFolder(site_.Tree())](const test::HttpTestRequest& request) {
    test::HttpTestResponse response = folder(request);
    if (request.target.ends_with("a.dat")) response.bytes_per_second = 200;
    return response;
  });
  StartWindow();
  RunUntil([&] { return !TracedStartingWith("status 正在下载").empty(); });
  // A few refresh ticks while the file trickles in.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  RunUntil([&] { return std::chrono::steady_clock::now() > until; });
  EXPECT_TRUE(form_->UpdateRunning());
  PostMessage(form_->Handle(), WM_CLOSE, 0, 0);
  RunUntil([this] { return form_->Ending(); });
  EXPECT_FALSE(form_->UpdateRunning());
  EXPECT_FALSE(site_.IsInstalled("data/a.dat") && site_.Installed("data/a.dat") == std::string(900, 'a'));
  EXPECT_EQ(TracedStartingWith("result "), (std::vector<std::string>{"result 2 mode 0"}));
}

TEST_F(WindowUpdateTest, TheRefreshTimerShowsWhatTheMessagesStoredUnsignedAndWhole) {
  InstallAll();
  site_.SetUpdateNow("0");
  StartWindow();
  RunUntilIdle();
  const TZrProgress& total = form_->Controls().ZrPTotal;
  const TZrLabel& status = form_->Controls().LBStatus;
  PostMessage(form_->Handle(), WM_TOTALPROGRESS, 3000000000u, 4000000000u);
  PostMessage(form_->Handle(), WM_SPEED, 204800, 1000);
  PostMessage(form_->Handle(), WM_SPEED, 999999, 0);  // no time: ignored
  PostStatusText(form_->Handle(), Utf8ToAnsi("正在下载: x"));
  RunUntil([&] { return total.Position() == 3000000000 && WideToUtf8(status.WideText()).starts_with("正在下载"); });
  EXPECT_EQ(total.Max(), 4000000000);
  EXPECT_EQ(WideToUtf8(status.WideText()), "正在下载: x" + std::string(19, ' ') + " 下载速度： 200.00 KB/S");
  PostStatusText(form_->Handle(), "");
  RunUntil([&] { return WideToUtf8(status.WideText()).starts_with(" "); });
  EXPECT_EQ(form_->StatusText(), "");
}

}  // namespace
}  // namespace corvane
