// A fetched file takes an installed file's place only once it is the file the manifest lists: a
// server or mirror that serves other bytes leaves the installation as it was, byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "manifest/md5_text.h"
#include "platform/codepage.h"
#include "support/deflate_bytes.h"
#include "support/http_test_responses.h"
#include "support/http_test_server.h"
#include "support/test_content.h"
#include "update/same_port_servers.h"
#include "update/update_run_fixture.h"
#include "zip/archive_builder.h"

namespace corvane {
namespace {

using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;
using test::RunOutcome;
using test::RunUpdate;
using test::ServeFolder;
using test::TreeFile;
using test::UpdateSite;
using test::WithoutArchives;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr size_t kSize = 20000;  // over several connections, in ranges
const std::string kOld = test::RandomBytes(kSize, 7);
const std::string kNew = test::RandomBytes(kSize, 8);
const std::string kFailedRun = "更新未完成: 1 个文件未能更新，请稍后再试";

// Every name the engine gives a file of its own while it works on one ("a.bin.!tmp", ".!dl",
// ".!dl.!new", ".!inf", replacements "a.bin.!~…"), below folder.
std::set<std::string> Temporaries(const std::string& folder) {
  std::set<std::string> found;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = item.path().lexically_relative(folder).generic_string();
    if (name.find(".!") != std::string::npos) found.insert(name);
  }
  return found;
}

// The attacker's answer to a request for a file whose right content is good.
struct BadServer {
  std::string name;
  std::function<HttpTestResponse(const std::string& good, const HttpTestRequest& request)> answer;
  std::string log;  // in the run log (UTF-8)
  bool refused_at_first_answer = false;  // nothing of it is written
};

std::string OneByteOther(std::string bytes) {
  bytes[kSize - 100] = static_cast<char>(bytes[kSize - 100] ^ 0x20);
  return bytes;
}

const BadServer kBadServers[] = {
    {"SameLengthOtherBytes",
     [](const std::string& good, const HttpTestRequest& request) {
       return test::ContentResponse(OneByteOther(good), request);
     },
     "data\\game.bin MD5值不正确."},
    {"AnotherLength",
     [](const std::string& good, const HttpTestRequest& request) {
       return test::ContentResponse(good + "and more", request);
     },
     "Length Error: 20008 <> 20000", true},
    {"CompressedToOtherBytes",
     [](const std::string& good, const HttpTestRequest&) {
       HttpTestResponse response = test::TextResponse(test::GzipBytes(good.substr(0, kSize / 2)));
       test::SetHeader(response, "Content-Encoding", "gzip");
       return response;
     },
     "data\\game.bin MD5值不正确."},
};

enum class Place { kNewFile, kReplacing, kResumed, kFromAMirror };

struct Case {
  BadServer server;
  Place place;
};

std::string PlaceName(Place place) {
  switch (place) {
    case Place::kNewFile:
      return "NewFile";
    case Place::kReplacing:
      return "Replacing";
    case Place::kResumed:
      return "Resumed";
    case Place::kFromAMirror:
      return "FromAMirror";
  }
  return {};
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.server.name << " " << PlaceName(c.place); }

class VerifiedMove : public ::testing::TestWithParam<Case> {
protected:
  // Serves the tree; data/game.bin as the attacker answers it.
  test::SamePortHttpServers::Handler Attacker() const {
    return [tree = site_.Tree(), bad = GetParam().server](const std::string&, const HttpTestRequest& request) {
      if (request.target == "/data/game.bin") return bad.answer(kNew, request);
      return ServeFolder(tree)(request);
    };
  }

  UpdateSite site_;
};

TEST_P(VerifiedMove, NothingIsReplacedAndTheRunFails) {
  const Case& c = GetParam();
  site_.Publish({{"data/game.bin", kNew}, {"small.txt", "small"}}, WithoutArchives());
  site_.Install("small.txt", "small");
  if (c.place != Place::kNewFile) site_.Install("data/game.bin", kOld);
  if (c.place == Place::kResumed) {
    // An earlier run stopped with the first half of the new file on the disk.
    site_.Install("data/game.bin.!tmp", kNew.substr(0, kSize / 2));
    site_.Install("data/game.bin.!dl", "[Setup]\r\nFileSize=20000\r\n[Chunks]\r\nChunk000=10000-19999\r\n");
  }
  site_.SetUpdateNow("1");
  UpdateRunOptions options = site_.Options();
  RunOutcome run;
  std::vector<std::string> at_attacker;
  if (c.place == Place::kFromAMirror) {
    // The operator's server is slow, so the fast attacker is chosen as the mirror.
    const auto attacker = Attacker();
    test::SamePortHttpServers servers({"127.0.0.1", "127.0.0.2"}, [&](const std::string& address, const HttpTestRequest& request) {
      if (address == "127.0.0.2") return attacker(address, request);
      HttpTestResponse response = ServeFolder(site_.Tree())(request);
      response.delay_before_head_ms = 3000;
      return response;
    });
    options.host_addresses = [](const std::string&, std::vector<std::string>& list) { list = {"127.0.0.1", "127.0.0.2"}; };
    run = RunUpdate(servers.Url("updates.corvane.test", "/"), options);
    at_attacker = servers.TargetsAt("127.0.0.2");
  } else {
    const auto attacker = Attacker();
    HttpTestServer server([&](const HttpTestRequest& request) { return attacker("127.0.0.1", request); });
    run = RunUpdate(server.Url("/"), options);
    for (const HttpTestRequest& request : server.Requests()) at_attacker.push_back(request.target);
  }
  EXPECT_THAT(at_attacker, Contains("/data/game.bin"));
  EXPECT_EQ(run.result, UpdateResult::kFailed);
  ASSERT_FALSE(run.statuses.empty());
  EXPECT_EQ(run.statuses.back(), kFailedRun);
  EXPECT_THAT(AnsiToUtf8(site_.RunLog()), HasSubstr(c.server.log));
  if (c.place == Place::kNewFile) {
    EXPECT_FALSE(site_.IsInstalled("data/game.bin"));
  } else {
    ASSERT_TRUE(site_.IsInstalled("data/game.bin"));
    EXPECT_TRUE(site_.Installed("data/game.bin") == kOld) << "the old file, byte for byte";
  }
  // A refused file goes with its record; only a partial download that nothing refused stays for
  // the next run to resume.
  const std::set<std::string> left = Temporaries(site_.Folder());
  if (c.place == Place::kResumed && c.server.refused_at_first_answer) {
    EXPECT_EQ(left, (std::set<std::string>{"data/game.bin.!dl", "data/game.bin.!tmp"}));
    EXPECT_TRUE(site_.Installed("data/game.bin.!tmp") == kNew.substr(0, kSize / 2));
  } else {
    EXPECT_THAT(left, IsEmpty());
  }
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const BadServer& server : kBadServers) {
    for (const Place place : {Place::kNewFile, Place::kReplacing, Place::kResumed, Place::kFromAMirror}) {
      cases.push_back({server, place});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Attackers, VerifiedMove, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& c) {
                           return c.param.server.name + "_" + PlaceName(c.param.place);
                         });

// The part of a resumed file that came before is checked as well as the part fetched now: a
// partial file damaged on the disk is refused, and the next pass fetches the file whole.
TEST(VerifiedResume, APartialFileDamagedBeforeTheResumeIsRefusedAndFetchedAgainWhole) {
  UpdateSite site;
  site.Publish({{"data/game.bin", kNew}}, WithoutArchives());
  site.Install("data/game.bin", kOld);
  std::string damaged = kNew.substr(0, kSize / 2);
  damaged[10] = static_cast<char>(damaged[10] ^ 1);
  site.Install("data/game.bin.!tmp", damaged);
  site.Install("data/game.bin.!dl", "[Setup]\r\nFileSize=20000\r\n[Chunks]\r\nChunk000=10000-19999\r\n");
  site.SetUpdateNow("1");
  HttpTestServer server(ServeFolder(site.Tree()));
  const RunOutcome run = RunUpdate(server.Url("/"), site.Options());
  EXPECT_EQ(run.result, UpdateResult::kFetched);
  EXPECT_THAT(run.StatusesStartingWith("正在下载: data\\game.bin"), ::testing::SizeIs(2));
  EXPECT_THAT(AnsiToUtf8(site.RunLog()), HasSubstr("data\\game.bin MD5值不正确."));
  EXPECT_TRUE(site.Installed("data/game.bin") == kNew);
  EXPECT_THAT(Temporaries(site.Folder()), IsEmpty());
  // The first pass asked only for the missing half; the second for the whole file.
  bool whole = false;
  for (const HttpTestRequest& request : server.Requests()) {
    if (request.target == "/data/game.bin" && request.Range() && request.Range()->first == 0) whole = true;
  }
  EXPECT_TRUE(whole);
}

// A zipped entry's archive may be right in size and unpack well, yet to other bytes: the file is
// unpacked beside the installed one and takes its place only with the manifest's digest.
TEST(VerifiedUnpack, AnArchiveOfOtherBytesLeavesTheInstalledFileAsItWas) {
  UpdateSite site;
  // Stored archives of the right file and of the attacker's are of one size.
  const std::string archive = test::BuildArchive({{"game.bin", kNew}});
  const std::string evil = test::BuildArchive({{"game.bin", OneByteOther(kNew)}});
  ASSERT_EQ(archive.size(), evil.size());
  std::filesystem::create_directories(site.Tree() + "data");
  test::WriteFile(site.Tree() + "update.json", R"([{"File":"data\\game.bin","Hash":")" + Md5Text(kNew) +
                                                   R"(","Size":)" + std::to_string(archive.size()) + R"(,"IsZip":true}])");
  test::WriteFile(site.Tree() + "data/game.bin.zip", evil);
  site.Install("data/game.bin", kOld);
  site.SetUpdateNow("1");
  HttpTestServer server(ServeFolder(site.Tree()));
  const RunOutcome run = RunUpdate(server.Url("/"), site.Options());
  EXPECT_EQ(run.result, UpdateResult::kFailed);
  ASSERT_FALSE(run.statuses.empty());
  EXPECT_EQ(run.statuses.back(), kFailedRun);
  EXPECT_THAT(run.statuses, Contains("解压缩: game.bin (0/1)"));
  EXPECT_THAT(AnsiToUtf8(site.RunLog()), HasSubstr("data\\game.bin MD5值不正确."));
  EXPECT_TRUE(site.Installed("data/game.bin") == kOld);
  EXPECT_THAT(Temporaries(site.Folder()), IsEmpty());
  EXPECT_FALSE(site.IsInstalled("data/game.bin.zip"));
}

// The full package is checked against its description before it is moved into place: one of
// other bytes is never opened, nothing of it is left, and the files then come one by one.
TEST(VerifiedPackage, APackageNotTheOneDescribedIsNeitherKeptNorOpened) {
  const std::vector<TreeFile> game = {{"a.dat", std::string(3000, 'a')}, {"data/game.bin", kNew}};
  for (const BadServer& bad : kBadServers) {
    SCOPED_TRACE(bad.name);
    UpdateSite site;
    PublishOptions options = WithoutArchives();
    options.package = true;
    site.Publish(game, options);
    const std::string package = test::ReadFile(site.Tree() + "complete/package.zip");
    site.Install("a.dat", "old a");
    site.SetUpdateNow("2");
    HttpTestServer server([&, folder = ServeFolder(site.Tree())](const HttpTestRequest& request) {
      if (request.target == "/complete/package.zip") return bad.answer(package, request);
      // Single files are refused too: what the run installs can only come from the package.
      if (request.target == "/a.dat" || request.target == "/data/game.bin") return test::TextResponse("no", 404, "Not Found");
      return folder(request);
    });
    const RunOutcome run = RunUpdate(server.Url("/"), site.Options());
    EXPECT_EQ(run.result, UpdateResult::kFailed);
    EXPECT_THAT(run.statuses, Not(Contains("正在解压缩: package.zip")));
    if (!bad.refused_at_first_answer) {
      EXPECT_THAT(run.statuses, Contains("package.zip 校验错误，请稍后再试 "));
    }
    EXPECT_EQ(site.Installed("a.dat"), "old a");
    EXPECT_FALSE(site.IsInstalled("data/game.bin"));
    EXPECT_FALSE(site.IsInstalled("package.zip"));
    EXPECT_THAT(Temporaries(site.Folder()), IsEmpty());
  }
}

}  // namespace
}  // namespace corvane
