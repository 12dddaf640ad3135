// Update runs end to end against the scripted HTTP server: check runs, fetching runs, the passes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "support/http_test_responses.h"
#include "support/http_test_server.h"
#include "manifest/md5_text.h"
#include "update/update_check_fixture.h"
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
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The files the server was asked for, each once, the manifest left out.
std::set<std::string> FileTargets(const HttpTestServer& server) {
  std::set<std::string> targets;
  for (const HttpTestRequest& request : server.Requests()) {
    // Every request except the manifest fetch is counted, and the set keeps one entry per path, so
    // a file fetched in several range requests over several connections still appears once.
    if (request.target != "/update.json") targets.insert(request.target);
  }
  return targets;
}

// Whether line ends the text somewhere and the line after it is a time stamp ("-", digits, ":",
// "." and blanks), a blank and then start.
bool LineAfterStartsWith(const std::string& text, const std::string& line, std::string_view start) {
  // Only the first occurrence of line is examined; text without a CR LF after the following line
  // also gives false.
  const size_t at = text.find(line);
  if (at == std::string::npos) return false;
  const size_t from = at + line.size();
  const size_t end = text.find("\r\n", from);
  if (end == std::string::npos) return false;
  const std::string next = text.substr(from, end - from);
  // The blank must come after at least one stamp character, and every character before it must
  // come from the stamp alphabet. For next = "01:02:03.456 CRC x" and start "CRC", blank is 12 and
  // the first character outside the alphabet is 'C' at 13, so the result is true.
  const size_t blank = next.find(' ' + std::string(start));
  return blank != std::string::npos && blank > 0 && next.find_first_not_of("-0123456789:. ") >= blank;
}

class UpdateRunTest : public ::testing::Test {
protected:
  std::string Base() const { return server_.Url("/"); }

  UpdateSite site_;
  // site_ is declared before server_, so the site's tree already exists when the folder handler is
  // built from it.
  HttpTestServer server_{ServeFolder(site_.Tree())};
};

// 1000 bytes in all, split 900 and 100, so each check case below comes down to a plain ratio of
// valid bytes.
const std::vector<TreeFile> kGame = {{"a.dat", std::string(900, 'a')}, {"b.dat", std::string(100, 'b')}};

TEST_F(UpdateRunTest, CheckRunReportsWhatIsNeededAndStoresIt) {
  struct Case {
    std::string name;
    std::vector<TreeFile> installed;
    UpdateResult result;
    std::string update_now;
  };
  // The cases pin the threshold. 900 or 100 valid bytes of 1000 (the latter exactly a tenth) still
  // yield single files. No valid bytes asks for the full package. The stored flag records the
  // outcome as "0", "1" or "2".
  const Case cases[] = {
      {"all valid", kGame, UpdateResult::kNothingToDo, "0"},
      {"100 of 1000 bytes missing", {kGame[0]}, UpdateResult::kSingleFilesNeeded, "1"},
      {"a tenth valid is not less than a tenth", {kGame[1]}, UpdateResult::kSingleFilesNeeded, "1"},
      {"nothing valid", {}, UpdateResult::kFullPackageNeeded, "2"},
      {"a damaged file", {kGame[0], {"b.dat", std::string(100, 'x')}}, UpdateResult::kSingleFilesNeeded, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh site and server per case keep the request lists of earlier cases out of FileTargets.
    UpdateSite site;
    site.Publish(kGame, WithoutArchives());
    for (const TreeFile& file : c.installed) site.Install(file.path, file.content);
    // A stored "0" makes the run a check run, which run.mode 0 confirms below.
    site.SetUpdateNow("0");
    HttpTestServer server(ServeFolder(site.Tree()));
    const RunOutcome run = RunUpdate(server.Url("/"), site.Options());
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.mode, 0u);
    EXPECT_EQ(site.UpdateNow(), c.update_now);
    ASSERT_FALSE(run.statuses.empty());
    EXPECT_EQ(run.statuses.front(), "正在检查更新...");
    EXPECT_THAT(FileTargets(server), IsEmpty()) << "a check run fetches no file";
  }
}

TEST_F(UpdateRunTest, TotalsOfMoreThanFourGibibytesArePostedScaledNotCutToTheirLowBits) {
  site_.Publish(kGame, WithoutArchives());
  site_.Install("a.dat", kGame[0].content);
  site_.SetUpdateNow("0");
  test::WriteFile(site_.Tree() + "update.json",
                  test::ManifestJson({{"a.dat", Md5Text(kGame[0].content), 900}, {"huge.pak", Md5Text("h"), 5000000000}}));
  const RunOutcome run = RunUpdate(Base(), site_.Options());
  // Only 900 of 5 000 000 900 bytes are valid, far below a tenth, so the full package is needed.
  EXPECT_EQ(run.result, UpdateResult::kFullPackageNeeded);
  ASSERT_FALSE(run.total.empty());
  // 900 of 5 000 000 900 bytes, both divided by 4 into 31 bits.
  EXPECT_EQ(run.total.back(), std::make_pair(225u, 1250000225u));
}

TEST_F(UpdateRunTest, FetchingRunFetchesOnlyTheMissingFileAndClearsUpdateNow) {
  site_.Publish(kGame, WithoutArchives());
  site_.Install("a.dat", kGame[0].content);
  // The client's update first runs a check and then, because single files are needed, a fetching
  // run. That is why there are exactly two outcomes.
  const std::vector<RunOutcome> runs = test::RunClientUpdate(Base(), site_.Options());
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].result, UpdateResult::kSingleFilesNeeded);
  // The second run starts from the "1" the check run stored.
  EXPECT_EQ(runs[1].update_now_at_start, 1);
  EXPECT_EQ(runs[1].result, UpdateResult::kFetched);
  EXPECT_EQ(site_.UpdateNow(), "0");
  EXPECT_EQ(site_.Installed("b.dat"), kGame[1].content);
  EXPECT_THAT(FileTargets(server_), ElementsAre("/b.dat"));
  EXPECT_EQ(runs[1].statistics.files_fetched, 1);
  EXPECT_EQ(runs[1].statistics.bytes_fetched, 100);
  // The local record gains a line for b.dat holding its digest, followed by "-" and further text.
  EXPECT_THAT(site_.Installed("data/update.local"), HasSubstr("b.dat=" + Md5Text(kGame[1].content) + "-"));
  // The download's totals are added to the 900 valid bytes of 1000.
  EXPECT_EQ(runs[1].total.back(), std::make_pair(1000u, 1000u));
  EXPECT_THAT(runs[1].speed, ::testing::Contains(std::make_pair(0u, 0u)));
}

TEST_F(UpdateRunTest, PassesGoFromTheLastEntryToTheFirstAndRetryWhatFailed) {
  site_.Publish({{"a.dat", "aaaa"}, {"b.dat", "bbbb"}, {"c.dat", "cccc"}}, WithoutArchives());
  site_.SetUpdateNow("1");
  // The first download of b.dat (one request: its size is known) brings other bytes than the
  // manifest describes.
  std::atomic<int> b_requests{0};
  // The handler wraps the folder server. It diverts only the first request for b.dat and hands
  // everything else, including the manifest, on unchanged.
  server_.SetHandler([&, folder = ServeFolder(site_.Tree())](const HttpTestRequest& request) {
    // fetch_add returns the previous count, so only the request that finds 0 gets the four wrong
    // bytes. The counter is atomic because the handler runs on the server's side while the test
    // thread owns it.
    if (request.target == "/b.dat" && b_requests.fetch_add(1) == 0) return test::ContentResponse("XXXX", request);
    return folder(request);
  });
  const RunOutcome run = RunUpdate(Base(), site_.Options());
  EXPECT_EQ(run.result, UpdateResult::kFetched);
  // The first pass counts down the list, c, b, then a, out of 3. The retry pass holds only the
  // file that failed its check, hence (1/1).
  EXPECT_THAT(run.StatusesStartingWith("正在下载: "), ElementsAre("正在下载: c.dat (1/3)", "正在下载: b.dat (2/3)",
                                                                  "正在下载: a.dat (3/3)", "正在下载: b.dat (1/1)"));
  EXPECT_EQ(site_.Installed("b.dat"), "bbbb");
  EXPECT_EQ(site_.UpdateNow(), "0");
}

TEST_F(UpdateRunTest, EntriesStillMissingAfterThreePassesFailTheRunAndKeepUpdateNow) {
  site_.Publish({{"a.dat", "aaaa"}, {"b.dat", "bbbb"}}, WithoutArchives());
  site_.SetUpdateNow("1");
  // The server holds another b.dat than the manifest describes.
  test::WriteFile(site_.Tree() + "b.dat", "BBBB");
  const RunOutcome run = RunUpdate(Base(), site_.Options());
  EXPECT_EQ(run.result, UpdateResult::kFailed);
  EXPECT_EQ(site_.UpdateNow(), "1") << "the next start fetches again";
  // One download of b.dat per pass, three passes.
  EXPECT_THAT(run.StatusesStartingWith("正在下载: b.dat"), ::testing::SizeIs(3));
  ASSERT_FALSE(run.statuses.empty());
  EXPECT_EQ(run.statuses.back(), "更新未完成: 1 个文件未能更新，请稍后再试");
  EXPECT_EQ(site_.Installed("a.dat"), "aaaa");
  // The total ends at what was verified: b.dat's bytes arrived but do not count.
  ASSERT_FALSE(run.total.empty());
  // 4 verified bytes of a.dat out of the manifest's 8.
  EXPECT_EQ(run.total.back(), std::make_pair(4u, 8u));
}

TEST(EntryConnections, SmallFilesComeOverOneConnectionLargerOnesOverFive) {
  // Up to 4096 bytes use one connection; from 4097 on, five. The 1 << 40 case shows very large
  // sizes stay at five.
  EXPECT_EQ(ConnectionsFor(0), 1);
  EXPECT_EQ(ConnectionsFor(4096), 1);
  EXPECT_EQ(ConnectionsFor(4097), 5);
  EXPECT_EQ(ConnectionsFor(int64_t{1} << 40), 5);
}

TEST_F(UpdateRunTest, FilesAroundTheConnectionLimitArriveWhole) {
  // Sizes on both sides of the connection boundary, with different seeds, so the one-connection
  // and five-connection paths both have to write every byte in place.
  const std::vector<TreeFile> game = {{"four.bin", test::RandomBytes(4096, 1)},
                                      {"more.bin", test::RandomBytes(4097, 2)}};
  site_.Publish(game, WithoutArchives());
  site_.SetUpdateNow("1");
  const RunOutcome run = RunUpdate(Base(), site_.Options());
  EXPECT_EQ(run.result, UpdateResult::kFetched);
  for (const TreeFile& file : game) EXPECT_EQ(site_.Installed(file.path), file.content) << file.path;
}

TEST_F(UpdateRunTest, ZippedEntriesAreUnpackedVerifiedAndTheirArchivesRemoved) {
  const std::string text = test::CompressibleBytes(40000);
  // Published with archives this time, so the server holds data/text.txt.zip for the larger entry.
  site_.Publish({{"data/text.txt", text}, {"small.txt", "tiny"}});
  // The archive is the only download: its unpacking shows once no download is in flight.
  site_.Install("small.txt", "tiny");
  site_.SetUpdateNow("1");
  const RunOutcome run = RunUpdate(Base(), site_.Options());
  EXPECT_EQ(run.result, UpdateResult::kFetched);
  EXPECT_EQ(site_.Installed("data/text.txt"), text);
  EXPECT_FALSE(site_.IsInstalled("data/text.txt.zip"));
  EXPECT_THAT(run.statuses, ::testing::Contains("解压缩: text.txt (0/1)"));
  // Entry names in statuses use backslashes even though the tree paths use slashes.
  EXPECT_THAT(run.statuses, ::testing::Contains("校验文件(data\\text.txt.zip)"));
  EXPECT_THAT(site_.Installed("data/update.local"), HasSubstr("data\\text.txt=" + Md5Text(text) + "-"));
  // The item progress reaches 100 of 100 during the unpacking.
  EXPECT_THAT(run.item, ::testing::Contains(std::make_pair(100u, 100u)));
}

TEST_F(UpdateRunTest, ZippedSkinLibraryStaysAnArchiveForTheNextStart) {
  const std::string library = test::CompressibleBytes(30000);
  // A root-level imgdata.dll is left zipped after download; the same name below sub/ is treated
  // like any other entry.
  site_.Publish({{"imgdata.dll", library}, {"sub/imgdata.dll", library}});
  site_.SetUpdateNow("1");
  const RunOutcome run = RunUpdate(Base(), site_.Options());
  EXPECT_EQ(run.result, UpdateResult::kFetched);
  EXPECT_TRUE(site_.IsInstalled("imgdata.dll.zip"));
  EXPECT_FALSE(site_.IsInstalled("imgdata.dll"));
  // Only the whole name is special.
  EXPECT_EQ(site_.Installed("sub/imgdata.dll"), library);
  EXPECT_FALSE(site_.IsInstalled("sub/imgdata.dll.zip"));
}

TEST_F(UpdateRunTest, AManifestThatCannotBeReadEndsTheRunAsFailedWithItsReason) {
  site_.SetUpdateNow("1");
  // The manifest lives outside the served tree, and every target is answered with it. Its second
  // element, 5, is not an object, which is what the expected status reports by its 1-based
  // position.
  test::WriteFile(site_.Outside("update.json"), R"([{"File":"a.dat","Hash":"0123456789abcdef0123456789abcdef"}, 5])");
  server_.SetHandler(
      [&](const HttpTestRequest&) { return test::TextResponse(test::ReadFile(site_.Outside("update.json"))); });
  const RunOutcome run = RunUpdate(Base(), site_.Options());
  EXPECT_EQ(run.result, UpdateResult::kFailed);
  ASSERT_FALSE(run.statuses.empty());
  EXPECT_EQ(run.statuses.back(), "更新列表无效: 第 2 项不是对象");
  // A failed manifest read leaves the flag at "1", so the next start tries again.
  EXPECT_EQ(site_.UpdateNow(), "1");
}

TEST_F(UpdateRunTest, AnUnknownUpdateNowValueMakesACheckRun) {
  site_.Publish(kGame, WithoutArchives());
  // A value other than 0, 1 or 2 starts as a check run (update_now_at_start is 0). With nothing
  // installed the check stores "2".
  site_.SetUpdateNow("7");
  const RunOutcome run = RunUpdate(Base(), site_.Options());
  EXPECT_EQ(run.update_now_at_start, 0);
  EXPECT_EQ(run.result, UpdateResult::kFullPackageNeeded);
  EXPECT_EQ(site_.UpdateNow(), "2");
  EXPECT_THAT(FileTargets(server_), IsEmpty());
}

TEST_F(UpdateRunTest, NoServerAndNoResolverFailsTheRunWithTheNetworkFault) {
  site_.Publish(kGame, WithoutArchives());
  // Options built from an empty argument: the test's name says there is no resolver, and the run
  // fails before any connection is made.
  const RunOutcome run = RunUpdate(Base(), site_.Options({}));
  EXPECT_EQ(run.result, UpdateResult::kFailed);
  ASSERT_FALSE(run.statuses.empty());
  EXPECT_EQ(run.statuses.back(), "[网络故障]: 域名服务器故障，请稍候再试");
  // The log line ends right after the fault itself, without the extra text the status line
  // carries.
  EXPECT_THAT(AnsiToUtf8(site_.RunLog()), HasSubstr(" [网络故障]: 域名服务器故障\r\n"));
  EXPECT_EQ(server_.RequestCount(), 0u);
}

// Damages the published archive of one entry in place, keeping its size: the download succeeds
// and the unpacking must say what is wrong.
void DamageArchive(const std::string& path, const std::function<void(std::string& bytes, size_t directory)>& damage) {
  std::string bytes = test::ReadFile(path);
  // The first central directory header is the anchor for the offsets the damage lambdas use.
  // ASSERT_NE in a void function returns early if no header is found.
  const size_t directory = bytes.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(directory, std::string::npos);
  damage(bytes, directory);
  test::WriteFile(path, bytes);
}

TEST_F(UpdateRunTest, AnArchiveThatDoesNotUnpackLogsWhyOnALineOfItsOwn) {
  struct Case {
    std::string name;
    std::function<void(std::string& bytes, size_t directory)> damage;
    std::string reason;  // UTF-8
  };
  // Offsets from the central directory signature follow the ZIP format: +8 is the general purpose
  // flags (bit 0 marks encryption), +10 is the compression method, and +16 is the CRC-32. The
  // "damaged data" case overwrites bytes 40 to 399, past the 30-byte local header and the entry
  // name, inside the deflated data. The "no archive" case leaves no signature at all.
  const Case cases[] = {
      {"encrypted", [](std::string& b, size_t d) { b[d + 8] = static_cast<char>(b[d + 8] | 1); }, "文件已加密 (text.txt)"},
      {"method 12", [](std::string& b, size_t d) { b[d + 10] = 12; }, "不支持的压缩方法 12 (text.txt)"},
      {"wrong CRC", [](std::string& b, size_t d) { b[d + 16] = static_cast<char>(b[d + 16] ^ 0x55); },
       "CRC 校验错误 (text.txt)"},
      {"damaged data", [](std::string& b, size_t) { std::fill(b.begin() + 40, b.begin() + 400, '\xFF'); },
       "数据已损坏 (text.txt)"},
      {"no archive", [](std::string& b, size_t) { std::fill(b.begin(), b.end(), 'j'); },
       "不是完整的 ZIP 压缩包（已截断或损坏）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateSite site;
    site.Publish({{"data/text.txt", test::CompressibleBytes(40000)}});
    DamageArchive(site.Tree() + "data/text.txt.zip", c.damage);
    site.SetUpdateNow("1");
    HttpTestServer server(ServeFolder(site.Tree()));
    const RunOutcome run = RunUpdate(server.Url("/"), site.Options());
    EXPECT_EQ(run.result, UpdateResult::kFailed);
    const std::string log = AnsiToUtf8(site.RunLog());
    // The first word of the reason (the whole reason when it has no blank) must follow the time
    // stamp on the line right after the failure line.
    EXPECT_TRUE(LineAfterStartsWith(log, "data\\text.txt 解压缩失败.\r\n", c.reason.substr(0, c.reason.find(' '))))
        << log;
    EXPECT_THAT(log, HasSubstr(" " + c.reason + "\r\n"));
    EXPECT_THAT(run.statuses, ::testing::Contains("data\\text.txt 解压缩失败. " + c.reason));
    // A failed unpacking keeps neither the entry nor its downloaded archive.
    EXPECT_FALSE(site.IsInstalled("data/text.txt"));
    EXPECT_FALSE(site.IsInstalled("data/text.txt.zip"));
  }
}

// A file the server refuses is reported on its first answer, with the answer's status, on the
// status line and in the run log. The tick stands still throughout, so no watchdog can be what
// ended the download: without the report the run would not end.
TEST(UpdateRunRefusal, AFileTheServerRefusesIsReportedWithItsStatusAtOnce) {
  const struct {
    int code;
    std::string reason;
  } cases[] = {{404, "Not Found"}, {503, "Service Unavailable"}};
  for (const auto& c : cases) {
    const std::string status = std::to_string(c.code) + " " + c.reason;
    SCOPED_TRACE(status);
    UpdateSite site;
    site.Publish({{"a.dat", "aaaa"}, {"data/b.dat", "bbbb"}}, WithoutArchives());
    site.SetUpdateNow("1");
    HttpTestServer server([&, folder = ServeFolder(site.Tree())](const HttpTestRequest& request) {
      // Only data/b.dat is refused, so a.dat still arrives and shows that one refusal does not
      // stop the other files.
      return request.target == "/data/b.dat" ? test::TextResponse("refused", c.code, c.reason) : folder(request);
    });
    FakeClock tick;
    const ScopedClockOverride frozen(nullptr, &tick);
    const RunOutcome run = RunUpdate(server.Url("/"), site.Options());
    EXPECT_EQ(run.result, UpdateResult::kFailed);
    EXPECT_EQ(site.Installed("a.dat"), "aaaa");
    // Expected report: the installation folder with the backslash entry path, then the server's
    // address and port, the status, and the requested target in parentheses.
    const std::string failure = "下载失败: " + site.Folder() + "data\\b.dat (127.0.0.1:" +
                                std::to_string(server.Port()) + " " + status + " /data/b.dat)";
    // Each of the three passes reports it, right after saying what it downloads (and what else
    // it starts beside it).
    int reports = 0;
    // Stopping one short of the end guarantees that a status follows every download line examined.
    for (size_t k = 0; k + 1 < run.statuses.size(); ++k) {
      if (run.statuses[k].starts_with("正在下载: data\\b.dat")) {
        size_t next = k + 1;
        while (next + 1 < run.statuses.size() && run.statuses[next].starts_with("正在下载: ")) ++next;
        EXPECT_EQ(run.statuses[next], failure);
        ++reports;
      }
    }
    EXPECT_EQ(reports, 3);
    const std::string log = AnsiToUtf8(site.RunLog());
    size_t logged = 0;
    // Searching with the leading blank and the trailing CR LF counts only whole log lines that end
    // with the report.
    for (size_t at = log.find(" " + failure + "\r\n"); at != std::string::npos; at = log.find(" " + failure + "\r\n", at + 1)) {
      ++logged;
    }
    EXPECT_EQ(logged, 3u) << log;
  }
}

// The archive of one entry may hold that file only, named in code page 936 or in UTF-8 with or
// without the flag (Info-ZIP on Linux leaves it out); anything else is refused before a byte of
// it is written.
TEST(EntryArchive, HoldsTheFileUnderItsNameInEitherCodingAndNothingElse) {
  const std::string content = "the content of the file";
  // The same name encoded in code page 936, for the case whose archive carries it in that coding.
  const std::string gbk = Utf8ToAnsi("名字.txt");
  struct Case {
    std::string name;
    std::vector<test::RawEntry> entries;
    bool accepted;
  };
  // 0x0800 is the ZIP flag bit 11 that marks UTF-8 names. The accepted folder case stores a
  // directory entry plus the file deflated (method 8). The rejected cases either rename the file
  // or add another entry before or after it.
  const Case cases[] = {
      {"UTF-8 without the flag", {{.name = "名字.txt", .content = content}}, true},
      {"UTF-8 with the flag", {{.name = "名字.txt", .content = content, .flags = 0x0800}}, true},
      {"code page 936", {{.name = gbk, .content = content}}, true},
      {"below a folder", {{.name = "data/", .content = ""}, {.name = "data/名字.txt", .content = content, .method = 8}}, true},
      {"another name", {{.name = "other.txt", .content = content}}, false},
      {"the file and another", {{.name = "名字.txt", .content = content}, {.name = "evil.dll", .content = "x"}}, false},
      {"another and the file", {{.name = "evil.dll", .content = "x"}, {.name = "名字.txt", .content = content}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string archive = test::BuildArchive(c.entries);
    // Size is the archive's size and IsZip is set. The JSON escape in the raw string yields the
    // entry path data\名字.txt.
    const std::string manifest = R"([{"File":"data\\名字.txt","Hash":")" + Md5Text(content) + R"(","Size":)" +
                                 std::to_string(archive.size()) + R"(,"IsZip":true}])";
    // Every target other than the manifest is answered with the archive itself.
    HttpTestServer server([&](const HttpTestRequest& request) {
      return test::TextResponse(request.target == "/update.json" ? manifest : archive);
    });
    UpdateSite site;
    site.SetUpdateNow("1");
    const RunOutcome run = RunUpdate(server.Url("/"), site.Options());
    EXPECT_EQ(run.result, c.accepted ? UpdateResult::kFetched : UpdateResult::kFailed);
    EXPECT_EQ(site.IsInstalled("data/名字.txt"), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(site.Installed("data/名字.txt"), content);
    }
    std::set<std::string> left;
    // The data folder must end up holding only the two update files, plus the entry when accepted.
    // No archive, part file or extra entry may remain.
    for (const auto& item : std::filesystem::directory_iterator(site.Folder() + "data")) {
      const std::u8string name = item.path().filename().u8string();
      // The u8string is copied byte by byte into a std::string so it compares with the UTF-8
      // literals in expected.
      left.insert(std::string(name.begin(), name.end()));
    }
    std::set<std::string> expected = {"update.json", "update.local"};
    if (c.accepted) expected.insert("名字.txt");
    EXPECT_EQ(left, expected);
    if (!c.accepted) {
      EXPECT_THAT(AnsiToUtf8(site.RunLog()), HasSubstr("压缩包中有不属于该文件的内容: "));
    }
  }
}

}  // namespace
}  // namespace corvane
