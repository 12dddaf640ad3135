// "corvane update": the headless updater as a player or a script runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <limits>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/zlib_stream.h"
#include "net/http/download_chunk.h"
#include "support/http_test_responses.h"
#include "support/http_test_server.h"
#include "support/stalling_range_server.h"
#include "support/temp_folder.h"
#include "support/test_content.h"
#include "tools/run_tool.h"
#include "tools/u8_path.h"
#include "manifest/md5_text.h"
#include "publish/publish_tree.h"

namespace corvane {
namespace {

using test::HttpTestRequest;
using test::HttpTestResponse;
using test::BackgroundTool;
using test::HttpTestServer;
using test::ReadFile;
using test::RunTool;
using test::TempFolder;
using test::ToolRun;
using test::U8Path;
using test::WriteFile;
using ::testing::HasSubstr;

// Exit codes the tool must give: 1 when the update fails, 2 when the command line is wrong.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// folder must end in '/', since paths are joined by plain concatenation; parent folders are
// created as needed.
void WriteFiles(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files) {
  for (const auto& [path, content] : files) {
    std::filesystem::create_directories(U8Path(folder + path).parent_path());
    WriteFile(folder + path, content);
  }
}

// Two of the three files are large compressible text, which gives the publisher something worth
// archiving.
const std::vector<std::pair<std::string, std::string>> kGame = {
    {"game.exe", "MZ game"}, {"data/text.txt", test::CompressibleBytes(30000)}, {"data/more.txt", test::CompressibleBytes(9000)}};

// A game published with its package, a server for it, and an empty installation configured to
// reach only that server.
class CorvaneUpdateTest : public ::testing::Test {
protected:
  // Publishes kGame with its full package into tree/, which server_ serves, and points
  // launcher.dat at that server.
  void SetUp() override {
    WriteFiles(dir_ / "game/", kGame);
    PublishOptions options;
    options.package = true;
    ASSERT_TRUE(PublishTree(dir_ / "game", dir_ / "tree", options).ok());
    std::filesystem::create_directories(Install());
    WriteLauncherDat(server_.Url("/"));
  }

  std::string Install() const { return dir_ / "inst/"; }
  // AreaCommon always points below /zones/ on the same server; extra defaults to DnsServers=none,
  // so that no name lookup leaves the host.
  void WriteLauncherDat(const std::string& client_common, const std::string& extra = "DnsServers=none\r\n") const {
    WriteFile(Install() + "launcher.dat", "[Main]\r\nDomain=127.0.0.1\r\nClientCommon=" + client_common +
                                              "\r\nAreaCommon=" + server_.Url("/zones/") + "\r\n" + extra);
  }
  // extra is taken by value and appended after the installation path.
  ToolRun Update(std::vector<std::string> extra = {}) const {
    std::vector<std::string> arguments = {"update", Install()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunTool(arguments, dir_.Path());
  }
  void ExpectGameInstalled() const {
    for (const auto& [path, content] : kGame) EXPECT_EQ(ReadFile(Install() + path), content) << path;
  }

  TempFolder dir_;
  // Declared after dir_, so the folder exists when ServeFolder is given its path.
  HttpTestServer server_{test::ServeFolder(dir_ / "tree/")};
};

TEST_F(CorvaneUpdateTest, BadUsageExitsWithTwo) {
  // An extra positional path, an unknown option, and --zone with a non-number, a negative number
  // or no value.
  const std::vector<std::vector<std::string>> cases = {{"update", "a", "b"},
                                                       {"update", "--bogus"},
                                                       {"update", Install(), "--zone", "x"},
                                                       {"update", Install(), "--zone", "-1"},
                                                       {"update", Install(), "--zone"}};
  for (const std::vector<std::string>& arguments : cases) {
    const ToolRun run = RunTool(arguments, dir_.Path());
    EXPECT_EQ(run.exit_code, kExitUsage) << arguments.back() << run.err;
    EXPECT_THAT(run.err, HasSubstr("usage: corvane update")) << arguments.back();
  }
}

// An empty installation gets the whole game as a single download of the package, so one file
// counts as fetched.
TEST_F(CorvaneUpdateTest, AnEmptyFolderIsUpdatedAndASecondRunFindsItUpToDate) {
  const ToolRun first = Update();
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ExpectGameInstalled();
  EXPECT_THAT(first.out, HasSubstr("corvane update: updated: 1 files fetched, "));
  EXPECT_THAT(first.err, HasSubstr("正在检查更新...\n"));
  EXPECT_THAT(first.err, HasSubstr("下载文件: package.zip\n"));
  // A completed run clears the restart request in gameclient.ini.
  EXPECT_THAT(ReadFile(Install() + "gameclient.ini"), HasSubstr("UpdateNow=0"));

  const ToolRun second = Update();
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_THAT(second.out, HasSubstr("corvane update: up to date: 0 files fetched, 0 bytes"));
}

// With most of the game still in place, the two missing files are fetched singly rather than as
// the package.
TEST_F(CorvaneUpdateTest, DeletedFilesComeBackSingly) {
  ASSERT_EQ(Update().exit_code, 0);
  std::filesystem::remove(Install() + "data/text.txt");
  std::filesystem::remove(Install() + "game.exe");
  const ToolRun run = Update();
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ExpectGameInstalled();
  EXPECT_THAT(run.out, HasSubstr("corvane update: updated: 2 files fetched, "));
}

TEST_F(CorvaneUpdateTest, AFailedUpdateExitsWithOneAndShowsWhy) {
  struct Case {
    const char* label;
    std::string launcher_dat_base;
    std::string extra;
    std::string err_part;
  };
  // Port 1 on the loopback has no server; an empty ClientCommon and an unreadable DnsServers value
  // must each be named in the error.
  const Case cases[] = {
      {"no server", "http://127.0.0.1:1/", "DnsServers=none\r\n",
       "[网络故障]: 域名服务器故障，请稍候再试\ncorvane update: details in " + Install() + "ErrorLog.txt\n"},
      {"no ClientCommon", "", "DnsServers=none\r\n", "ClientCommon is empty"},
      {"DnsServers unreadable", server_.Url("/"), "DnsServers=dns.example\r\n", "DnsServers"},
  };
  for (const Case& c : cases) {
    // Each case rewrites launcher.dat, so the cases do not depend on one another.
    WriteLauncherDat(c.launcher_dat_base, c.extra);
    const ToolRun run = Update();
    EXPECT_EQ(run.exit_code, kExitFailed) << c.label << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.err_part)) << c.label;
  }
}

TEST_F(CorvaneUpdateTest, ARunLogThatCannotBeWrittenIsReportedOnTheConsole) {
  WriteLauncherDat("http://127.0.0.1:1/");
  // A folder in place of the log file makes the log impossible to write.
  std::filesystem::create_directories(Install() + "ErrorLog.txt");
  const ToolRun run = Update();
  EXPECT_EQ(run.exit_code, kExitFailed);
  EXPECT_THAT(run.err, HasSubstr("corvane update: 无法写入运行日志: " + Install() + "ErrorLog.txt\n"));
  // Once the log could not be written, the console must not point to it.
  EXPECT_THAT(run.err, Not(HasSubstr("details in")));
}

TEST_F(CorvaneUpdateTest, VerboseTellsWhyEachAddressFailed) {
  // Pointing at a path the server does not have turns every fetch into a 404.
  WriteLauncherDat(server_.Url("/missing/"));
  const ToolRun quiet = Update();
  EXPECT_EQ(quiet.exit_code, kExitFailed);
  EXPECT_THAT(quiet.err, HasSubstr("--verbose shows each address tried"));
  // The failed fetch's status names the answer (its status line and headers).
  EXPECT_THAT(quiet.err, HasSubstr("HTTP/1.1 404 Not Found"));
  const ToolRun verbose = Update({"--verbose"});
  EXPECT_EQ(verbose.exit_code, kExitFailed);
  EXPECT_THAT(verbose.err, HasSubstr("corvane update: 127.0.0.1: the server answered 404 Not Found\n"));
}

TEST_F(CorvaneUpdateTest, AZoneUpdateUsesTheServersAddressAndItsOwnRecords) {
  std::filesystem::create_directories(dir_ / "zone7game");
  WriteFile(dir_ / "zone7game/map7.dat", "map of zone 7");
  ASSERT_TRUE(PublishTree(dir_ / "zone7game", dir_ / "tree/zone7", {}).ok());
  // Server 7 has its own patch address below this server; server 8 has none.
  const std::string servers = R"({"server":[{"name":"Seven","ip":"127.0.0.1","port":7000,"id":7,"patchurl":")" +
                              server_.Url("/zone7") + R"("},{"name":"Eight","ip":"127.0.0.1","id":8}]})";
  // config.dat holds the server list as a zlib stream.
  WriteFile(Install() + "config.dat", DeflateZlibStream(servers));
  const ToolRun run = Update({"--zone", "7"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFile(Install() + "map7.dat"), "map of zone 7");
  // The zone keeps its own record file, one line per file as name=MD5-something, separate from the
  // client's.
  EXPECT_THAT(ReadFile(Install() + "data/update7.local"), HasSubstr("map7.dat=" + Md5Text("map of zone 7") + "-"));
  EXPECT_FALSE(std::filesystem::exists(Install() + "game.exe")) << "the client files are not touched";

  // An id that is not in config.dat is a usage error.
  const ToolRun unknown = Update({"--zone", "9"});
  EXPECT_EQ(unknown.exit_code, kExitUsage);
  EXPECT_THAT(unknown.err, HasSubstr("no server with id 9"));
}


TEST(CorvaneUpdateInterrupted, SigintStopsTheRunAndTheNextRunFetchesOnlyWhatIsMissing) {
  TempFolder dir;
  // Ranges larger than the downloader's transfer buffer, so that a pause within one still hands
  // its first mebibyte to the file.
  std::string varied(12 << 20, 'x');
  // Every 4096th byte follows a repeating a to z pattern, so ranges taken from different offsets
  // differ and a misplaced range is caught.
  for (size_t i = 0; i < varied.size(); i += 4096) varied[i] = static_cast<char>('a' + i / 4096 % 26);
  WriteFiles(dir / "game/", {{"big.bin", varied}, {"small.txt", "small"}});
  PublishOptions no_archives;
  // A threshold no file can reach, so every file is published as itself, without an archive.
  no_archives.zip_min_bytes = std::numeric_limits<uint64_t>::max();
  ASSERT_TRUE(PublishTree(dir / "game", dir / "tree", no_archives).ok());
  test::StallingRangeServer stalling(dir / "tree/", "/big.bin", varied, (1 << 20) + 4096);
  HttpTestServer& server = stalling.Server();
  const std::string install = dir / "inst/";
  // small.txt, the last entry, is fetched first; big.bin stalls beside it or after it.
  WriteFiles(install, {{"launcher.dat",
                        "[Main]\r\nDomain=127.0.0.1\r\nClientCommon=" + server.Url("/") + "\r\nDnsServers=none\r\n"}});
  BackgroundTool tool({"update", install}, dir.Path());
  // The download of big.bin is under way once its ranges are asked for; small.txt, in flight beside
  // it, has come once it is in place.
  while (stalling.RangeRequests() < 3 && server.WaitForRequests(server.RequestCount() + 1, 20000)) {
  }
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Up to 20 seconds for small.txt to arrive, so the interrupt comes after one completed file.
  while (!std::filesystem::exists(install + "small.txt") && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  tool.Interrupt();
  // A run stopped by SIGINT exits with 128 + SIGINT.
  ASSERT_EQ(tool.Wait(std::chrono::seconds(30)), 128 + SIGINT) << ReadFile(dir / "bg-err.txt");
  // What was fetched before the stop is in the summary.
  EXPECT_THAT(ReadFile(dir / "bg-out.txt"), HasSubstr("corvane update: interrupted: 1 files fetched, 5 bytes"));
  EXPECT_EQ(ReadFile(install + "small.txt"), "small");
  // Less than a tenth was valid: the check asked for the package, which is not published, and the
  // run went on with single files; the request stays for the next start.
  EXPECT_THAT(ReadFile(install + "gameclient.ini"), HasSubstr("UpdateNow=2"));
  // The resume file lists the ranges still missing from big.bin; their sizes add up to the bytes
  // the next run may fetch.
  const std::string resume_file = install + "big.bin.!dl";
  ASSERT_TRUE(std::filesystem::exists(resume_file));
  int64_t missing = 0;
  for (const TDownloadRange& range : ResumeRangesFromText(ReadFile(resume_file), static_cast<int64_t>(varied.size()))) {
    missing += range.Size();
  }
  if (std::filesystem::exists(install + "data/update.local")) {
    // Zero or more whole records of the form path=32 hex digits-number, each ending in CRLF; a
    // stop must never leave half a record.
    const std::regex record(R"(([^=\r\n]+=[0-9a-f]{32}-\d+\r\n)*)");
    EXPECT_TRUE(std::regex_match(ReadFile(install + "data/update.local"), record)) << ReadFile(install + "data/update.local");
  }

  // Counted before the release, so only the resumed run's range bytes are compared.
  const size_t before = server.RequestCount();
  stalling.Release();
  const ToolRun resumed = RunTool({"update", install}, dir.Path());
  ASSERT_EQ(resumed.exit_code, 0) << resumed.err;
  EXPECT_TRUE(ReadFile(install + "big.bin") == varied);
  // The resumed run fetches exactly the ranges the resume file listed, no more.
  EXPECT_EQ(stalling.ResumedRangeBytes(before), missing) << "only the missing ranges are fetched again";
}

}  // namespace
}  // namespace corvane
