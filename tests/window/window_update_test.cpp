// The launcher window through whole update runs against the loopback test server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/codepage.h"
#include "support/http_test_responses.h"
#include "support/nginx_fixture.h"
#include "support/test_content.h"
#include "ui/messages.h"
#include "ui/post_message.h"
#include "ui/status_text.h"
#include "manifest/md5_text.h"
#include "update/publish_fixture.h"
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

enum class Peer { kLoopback, kNginx };

std::string PeerName(const ::testing::TestParamInfo<Peer>& info) {
  return info.param == Peer::kNginx ? "nginx" : "loopback";
}

// The same window against either update server: the scripted loopback one or nginx.
class WindowPeerTest : public WindowUpdateTest, public ::testing::WithParamInterface<Peer> {
protected:
  void SetUp() override {
    if (GetParam() == Peer::kNginx) {
      CORVANE_SKIP_WITHOUT_NGINX();
    }
  }

  // launcher.dat names the peer, which sends each connection no more than limit_rate bytes a
  // second (0: no limit). big: the content of kBigPath, which the loopback server then keeps in
  // memory (read from the file for every range it would cost seconds under the sanitizers).
  void StartPeer(uint32_t limit_rate = 0, std::shared_ptr<const std::string> big = nullptr) {
    if (GetParam() == Peer::kNginx) {
      nginx_ = std::make_unique<test::NginxFixture>(test::NginxOptions{site_.Tree(), limit_rate});
      return WriteLauncherDat(nginx_->Url("/"));
    }
    server_.SetHandler([this, limit_rate, big, folder = test::ServeFolder(site_.Tree())](const test::HttpTestRequest& request) {
      const bool is_big = big && request.target == kBigPath;
      test::HttpTestResponse response = is_big ? test::ContentResponse(*big, request) : folder(request);
      response.bytes_per_second = limit_rate;
      if (is_big) response.body_bytes_sent = big_bytes_sent_;
      return response;
    });
  }

  // launcher.dat names a server of the peer's kind that was there and is gone.
  void PointAtAGoneServer() {
    std::string base;
    if (GetParam() == Peer::kNginx) {
      base = test::NginxFixture(test::NginxOptions{site_.Tree()}).Url("/");
    } else {
      base = test::HttpTestServer(test::ServeFolder(site_.Tree())).Url("/");
    }
    WriteLauncherDat(base);
  }

  // The bytes of kBigPath's bodies that the peer has sent since the last call.
  int64_t BigBytesSentSinceLastAsked() {
    int64_t sent = 0;
    if (GetParam() == Peer::kNginx) {
      const std::string log = nginx_->WaitForAccessLog(log_lines_seen_ + 1);
      sent = NginxBodyBytes(log, log_lines_seen_, kBigPath);
      log_lines_seen_ = static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
    } else {
      sent = big_bytes_sent_->exchange(0);
    }
    return sent;
  }

  static constexpr char kBigPath[] = "/data/big.pak";

private:
  // Sums $body_bytes_sent of the combined log's lines for path from line first on.
  static int64_t NginxBodyBytes(const std::string& log, size_t first, const std::string& path) {
    std::istringstream lines(log);
    std::string line;
    int64_t sum = 0;
    for (size_t n = 0; std::getline(lines, line); ++n) {
      if (n < first || line.find("\"GET " + path + " ") == std::string::npos) continue;
      std::istringstream after(line.substr(line.find("\" ", line.find("\"GET ")) + 2));
      int status = 0;
      int64_t bytes = 0;
      after >> status >> bytes;
      sum += bytes;
    }
    return sum;
  }

  std::unique_ptr<test::NginxFixture> nginx_;
  std::shared_ptr<std::atomic<int64_t>> big_bytes_sent_ = std::make_shared<std::atomic<int64_t>>(0);
  size_t log_lines_seen_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Peers, WindowPeerTest, ::testing::Values(Peer::kLoopback, Peer::kNginx), PeerName);

TEST_P(WindowPeerTest, AnUpToDateInstallationIsCheckedAndShownAsLatest) {
  InstallAll();
  site_.SetUpdateNow("0");
  StartPeer();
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

TEST_P(WindowPeerTest, AMissingFileIsFetchedInTheUpdatingLayoutAndVerified) {
  InstallAll();
  std::filesystem::remove(site_.Folder() + "data/b.dat");
  site_.SetUpdateNow("0");
  StartPeer();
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

TEST_P(WindowPeerTest, AFailedRunIsShownAsAFailureWithItsOwnText) {
  PointAtAGoneServer();
  StartWindow();
  RunUntilIdle();
  EXPECT_THAT(TracedStartingWith("result "), ElementsAre("result 4 mode 0"));
  EXPECT_EQ(TracedStartingWith("prompt ").back(), "prompt 更新失败");
  EXPECT_FALSE(Traced("prompt 最新版本"));
  EXPECT_FALSE(Traced("status 100%"));
  EXPECT_THAT(AnsiToUtf8(form_->StatusText()), HasSubstr("[网络故障]"));
  // The status line shows that text once the refresh timer has run.
  RunUntil([this] { return WideToUtf8(form_->Controls().LBStatus.WideText()).starts_with("[网络故障]"); });
  // The bars keep what the run posted last instead of the window's 100 of 100, and neither is full.
  EXPECT_NE(form_->Controls().ZrPTotal.Max(), 100);
  EXPECT_LT(form_->Controls().ZrPTotal.Position(), form_->Controls().ZrPTotal.Max());
  EXPECT_LT(form_->Controls().ZrCurrent.Position(), form_->Controls().ZrCurrent.Max());
  EXPECT_TRUE(form_->Controls().ZrStart.Enabled()) << "the player may still go on to the zones";
  EXPECT_THAT(site_.RunLog(), Not(IsEmpty()));
}

TEST_P(WindowPeerTest, ClosingDuringARateLimitedDownloadEndsAtOnceAndTheNextStartResumes) {
  std::vector<test::TreeFile> game = test::WindowTestGame();
  // Each connection hands its bytes on a mebibyte at a time, and only those count as arrived.
  constexpr int64_t kHandOver = 1 << 20;
  const auto big = std::make_shared<const std::string>(test::RandomBytes(16 << 20, 7));
  game.push_back({"data/big.pak", *big});
  PublishOptions options;
  options.zip_min_bytes = UINT64_MAX;
  site_.Publish(game, options);
  InstallAll();
  site_.SetUpdateNow("1");
  // Five connections at 1 MiB/s each: about four seconds for the whole file.
  StartPeer(1 << 20, big);
  StartWindow();
  const TZrProgress& total = form_->Controls().ZrPTotal;
  RunUntil([&] { return total.Position() > 1000 + kHandOver; });
  const auto close = std::chrono::steady_clock::now();
  PostMessage(form_->Handle(), WM_CLOSE, 0, 0);
  RunUntil([this] { return form_->Ending(); });
  form_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - close, std::chrono::seconds(2));
  EXPECT_TRUE(TracedStartingWith("result ").empty());
  EXPECT_EQ(site_.UpdateNow(), "1") << "the next start goes on with the update";
  EXPECT_FALSE(site_.IsInstalled("data/big.pak"));
  const int64_t first_start = BigBytesSentSinceLastAsked();
  EXPECT_GT(first_start, kHandOver);

  // The first start's loop returns, as in its process, and the next start runs.
  loop_.Run();
  trace_.clear();
  StartWindow();
  RunUntil([this] { return Traced("result 1 mode 0") && !form_->UpdateRunning(); }, 60000);
  EXPECT_TRUE(site_.Installed("data/big.pak") == *big);
  EXPECT_EQ(site_.UpdateNow(), "0");
  EXPECT_EQ(TracedStartingWith("prompt ").back(), "prompt 最新版本");
  // What had been handed on before the close (a mebibyte at least) is not fetched again.
  EXPECT_LT(BigBytesSentSinceLastAsked(), static_cast<int64_t>(big->size()) - kHandOver / 2)
      << first_start << " bytes came before the close";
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
