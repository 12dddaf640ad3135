// What "corvane update" leaves after it was killed or ran out of disk space, once one run has
// completed: exactly the game and the launcher's own files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/http_test_responses.h"
#include "platform/codepage.h"
#include "support/http_test_server.h"
#include "support/required_peer.h"
#include "support/small_file_system.h"
#include "support/temp_folder.h"
#include "tools/run_tool.h"
#include "tools/u8_path.h"
#include "publish/publish_tree.h"

namespace corvane {
namespace {

using test::BackgroundTool;
using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;
using test::ReadFile;
using test::RunTool;
using test::TempFolder;
using test::ToolRun;
using test::U8Path;
using test::WriteFile;
using ::testing::HasSubstr;

constexpr int64_t kMiB = 1 << 20;
#ifdef CORVANE_SLOW_SANITIZER
// The sanitizers slow the tool down many times: the same stories with a quarter of the bytes.
constexpr int64_t kUnit = kMiB / 4;
#else
constexpr int64_t kUnit = kMiB;
#endif
constexpr int64_t kConnections = 5;
constexpr uint32_t kRatePerConnection = 1 << 20;
// What a killed run may have fetched in vain: its last two seconds of transfer, each
// connection's transfer buffer and the writer's queue.
constexpr int64_t kLossPerKill = 2 * kConnections * kRatePerConnection + kConnections * kMiB + kMiB;
// The manifest, the package's description and the mirror probe's documents of one run.
constexpr int64_t kDocumentsPerRun = 64 << 10;

// Where a run is killed: once a seeded share of the needed bytes more has gone out, once it shows
// a status, or once a file has come; then after a seeded delay.
struct KillPoint {
  double min_share = 0;
  double max_share = 0;
  std::string status;  // UTF-8, as the tool prints it
  std::string file;    // below the installation
  int max_delay_ms = 0;
};

using Game = std::map<std::string, std::string>;  // path below the game folder ("/", UTF-8) and content

std::string Noise(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string Lines(size_t size, const std::string& word) {
  std::string text;
  for (int line = 0; text.size() < size; ++line) text += word + " " + std::to_string(line) + "\n";
  text.resize(size);
  return text;
}

Game FirstVersion() {
  Game game = {{"data/big1.pak", Noise(20 * kUnit, 1)},
               {"data/big2.pak", Noise(12 * kUnit, 2)},
               {"资源/地图.dat", Lines(48 * kUnit, "map")},
               {"data/mid.pak", Noise(2 * kUnit, 3)},
               {"game.exe", "MZ game"}};
  for (int i = 0; i < 12; ++i) {
    const std::string name = "data/f" + std::to_string(i) + ".dat";
    game[name] = i % 2 == 0 ? Lines(20000 + i * 1000, name) : Noise(3000 + i * 500, 10 + i);
  }
  return game;
}

// Enough left as it was that the check asks for single files, not the package.
Game SecondVersion() {
  Game game = FirstVersion();
  game["data/big1.pak"] = Noise(20 * kUnit, 101);
  game["资源/地图.dat"] = Lines(48 * kUnit, "new map");
  game["data/mid.pak"] = Noise(2 * kUnit, 103);
  game["data/f1.dat"] = Noise(3500, 104);
  game["data/f2.dat"] = Lines(22000, "changed");
  game["data/new.dat"] = Noise(9000, 105);
  return game;
}

void WriteGame(const std::string& folder, const Game& game) {
  for (const auto& [path, content] : game) {
    std::filesystem::create_directories(U8Path(folder + path).parent_path());
    WriteFile(folder + path, content);
  }
}

std::set<std::string> FilesBelow(const std::string& folder) {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(U8Path(folder))) {
    if (!entry.is_directory()) files.insert(test::U8Text(entry.path().lexically_relative(U8Path(folder))));
  }
  return files;
}

// Files below the installation that are neither the game's nor the launcher's own.
std::vector<std::string> Strays(const std::string& install, const Game& game) {
  std::set<std::string> expected = {"launcher.dat", "gameclient.ini", "data/update.json", "data/update.local",
                                    "ErrorLog.txt"};
  for (const auto& [path, content] : game) expected.insert(path);
  std::vector<std::string> strays;
  for (const std::string& file : FilesBelow(install)) {
    if (!expected.contains(file)) strays.push_back(file);
  }
  return strays;
}

// Bytes a download of this published file costs: the file itself or its archive.
int64_t DownloadSize(const std::string& tree, const std::string& path) {
  const std::string archive = tree + path + ".zip";
  return static_cast<int64_t>(std::filesystem::file_size(U8Path(std::filesystem::exists(U8Path(archive)) ? archive : tree + path)));
}

class CorvaneUpdateKilled : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directories(Install());
    WriteFile(Install() + "launcher.dat",
              "[Main]\r\nDomain=127.0.0.1\r\nClientCommon=" + server_.Url("/") + "\r\nDnsServers=none\r\n");
  }

  std::string Install() const { return dir_ / "inst/"; }

  // Publishes the game with its package and serves it, every answer at the limited rate.
  std::string Publish(const Game& game) {
    const std::string name = "v" + std::to_string(++versions_);
    WriteGame(dir_ / (name + "/"), game);
    PublishOptions options;
    options.package = true;
    EXPECT_TRUE(PublishTree(dir_ / name, dir_ / (name + "-tree"), options).ok());
    const std::string tree = dir_ / (name + "-tree/");
    server_.SetHandler([folder = test::ServeFolder(tree), sent = sent_](const HttpTestRequest& request) {
      HttpTestResponse response = folder(request);
      response.bytes_per_second = kRatePerConnection;
      response.body_bytes_sent = sent;
      return response;
    });
    return tree;
  }

  // Starts the update once for each point and kills it there. Returns the kills made: a run that
  // ends before its point is not killed, and the kills stop there.
  int KillRuns(const std::vector<KillPoint>& points, int64_t needed) {
    for (size_t kill = 0; kill < points.size(); ++kill) {
      const KillPoint& point = points[kill];
      BackgroundTool tool({"update", Install()}, dir_.Path());
      std::uniform_real_distribution<double> share(point.min_share, point.max_share);
      const int64_t goal = sent_->load() + static_cast<int64_t>(share(random_) * static_cast<double>(needed));
      const auto reached = [&] {
        if (!point.status.empty()) return ReadFile(dir_ / "bg-err.txt").find(point.status) != std::string::npos;
        if (!point.file.empty()) return std::filesystem::exists(U8Path(Install() + point.file));
        return sent_->load() >= goal;
      };
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!reached() && !tool.HasEnded() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, point.max_delay_ms)(random_)));
      if (tool.HasEnded()) return static_cast<int>(kill);
      tool.Kill();
      EXPECT_EQ(tool.Wait(std::chrono::seconds(30)), -1) << "killed";
    }
    return static_cast<int>(points.size());
  }

  // One run after the kills: the game is installed, nothing else is left, and the bytes fetched
  // are those needed plus what each kill may have lost.
  void ExpectOneRunCompletes(const Game& game, int kills, int64_t needed, int64_t sent_before) {
    const ToolRun run = RunTool({"update", Install()}, dir_.Path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (const auto& [path, content] : game) EXPECT_TRUE(ReadFile(Install() + path) == content) << path;
    EXPECT_THAT(Strays(Install(), game), ::testing::IsEmpty());
    EXPECT_THAT(ReadFile(Install() + "gameclient.ini"), HasSubstr("UpdateNow=0"));
    const int64_t fetched = sent_->load() - sent_before;
    EXPECT_LE(fetched, needed + kills * kLossPerKill + (kills + 2) * kDocumentsPerRun)
        << "needed " << needed << " after " << kills << " kills";
  }

  TempFolder dir_;
  std::shared_ptr<std::atomic<int64_t>> sent_ = std::make_shared<std::atomic<int64_t>>(0);
  HttpTestServer server_{[](const HttpTestRequest&) { return test::TextResponse("not yet", 404, "Not Found"); }};
  std::mt19937 random_{20261213};
  int versions_ = 0;
};

// In the middle of the unpacking of a large entry: from the package, whose status shows, or from
// its own archive, which is unpacked beside the next download as soon as it has come; early in a
// download; and late in one, where starting over would cost more than the bound.
const KillPoint kUnpackingPackage = {0, 0, "解压缩: 地图.dat", "", 20};
const KillPoint kUnpackingArchive = {0, 0, "", "资源/地图.dat.zip", 60};
const KillPoint kEarly = {0.1, 0.3, "", "", 300};
const KillPoint kLate = {0.55, 0.7, "", "", 300};

TEST_F(CorvaneUpdateKilled, KilledDuringThePackageAndSingleFilesThenOneRunLeavesExactlyTheGame) {
  const Game first = FirstVersion();
  const std::string first_tree = Publish(first);
  const int64_t package = DownloadSize(first_tree, "complete/package.zip");
  int64_t sent_before = sent_->load();
  const int first_kills = KillRuns({kEarly, kLate, kUnpackingPackage}, package);
  ExpectOneRunCompletes(first, first_kills, package, sent_before);

  const Game second = SecondVersion();
  const std::string second_tree = Publish(second);
  int64_t changed = 0;
  for (const auto& [path, content] : second) {
    if (!first.contains(path) || first.at(path) != content) changed += DownloadSize(second_tree, path);
  }
  sent_before = sent_->load();
  const int second_kills = KillRuns({kUnpackingArchive, kEarly, kLate}, changed);
  ExpectOneRunCompletes(second, second_kills, changed, sent_before);
  // A slow build may finish a run before its last point; most must have been killed all the same.
  EXPECT_GE(first_kills + second_kills, 4) << "the runs ended before they could be killed";
}

// A disk that fills up in the middle of the update, for real: the console and the run log say so;
// once room is made, one run completes and leaves no partial file.
TEST(CorvaneUpdateDiskFull, TheRunSaysSoAndOnceThereIsRoomOneRunCompletesLeavingNoPartialFile) {
#ifdef _WIN32
  GTEST_SKIP() << "the full disk is a small file system mounted on Linux";
#else
  std::unique_ptr<test::SmallFileSystem> disk;
  std::string why;
  try {
    disk = std::make_unique<test::SmallFileSystem>(24 * kUnit);
  } catch (const std::runtime_error& error) {
    why = error.what();
  }
  CORVANE_REQUIRE_PEER(disk != nullptr, why);
  const std::string filler = disk->Path() + "filler";
  WriteFile(filler, std::string(14 * kUnit, 'f'));
  const std::string install = disk->Path() + "inst/";
  TempFolder dir;
  Game game = {{"data/text.txt", Lines(kUnit, "text")}};
  for (int i = 0; i < 4; ++i) game["data/part" + std::to_string(i) + ".pak"] = Noise(3 * kUnit, 50 + i);
  WriteGame(dir / "game/", game);
  ASSERT_TRUE(PublishTree(dir / "game", dir / "tree", {}).ok());
  HttpTestServer server(test::ServeFolder(dir / "tree/"));
  std::filesystem::create_directories(install);
  WriteFile(install + "launcher.dat",
            "[Main]\r\nDomain=127.0.0.1\r\nClientCommon=" + server.Url("/") + "\r\nDnsServers=none\r\n");
  WriteFile(install + "gameclient.ini", "[Main]\r\nUpdateNow=1\r\n");

  const ToolRun full = RunTool({"update", install}, dir.Path());
  EXPECT_EQ(full.exit_code, 1);
  EXPECT_THAT(full.err, HasSubstr("磁盘空间不足: " + install + "data\\part"));
  const std::string log = std::filesystem::exists(install + "ErrorLog.txt") ? AnsiToUtf8(ReadFile(install + "ErrorLog.txt")) : "";
  // The partial files kept for resuming may have taken the last bytes the log needed: then the
  // console says that the log could not be written, and why.
  if (log.empty()) {
    EXPECT_THAT(full.err, HasSubstr("无法写入运行日志，磁盘空间不足: " + install + "ErrorLog.txt"));
  } else {
    EXPECT_THAT(log, HasSubstr("磁盘空间不足: " + install + "data\\part")) << full.err;
  }

  std::filesystem::remove(filler);
  const ToolRun roomy = RunTool({"update", install}, dir.Path());
  ASSERT_EQ(roomy.exit_code, 0) << roomy.err;
  for (const auto& [path, content] : game) EXPECT_TRUE(ReadFile(install + path) == content) << path;
  EXPECT_THAT(Strays(install, game), ::testing::IsEmpty());
#endif
}

}  // namespace
}  // namespace corvane
