// The full package path of a fetching run, against the scripted HTTP server.
#include "update/full_package.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "json/json_value.h"
#include "platform/codepage.h"
#include "support/http_test_responses.h"
#include "support/http_test_server.h"
#include "update/update_run_fixture.h"

namespace corvane {
namespace {

using test::HttpTestRequest;
using test::HttpTestServer;
using test::RunOutcome;
using test::RunUpdate;
using test::ServeFolder;
using test::TreeFile;
using test::UpdateSite;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The three files differ in size and kind. GameV2 changes only the content of a.dat, so a package
// built from the v1 files lacks just that file.
const std::vector<TreeFile> kGameV1 = {{"a.dat", std::string(3000, 'a')},
                                       {"data/b.txt", test::CompressibleBytes(20000)},
                                       {"data/deep/c.bin", test::RandomBytes(300000, 3)}};

std::vector<TreeFile> GameV2() {
  std::vector<TreeFile> game = kGameV1;
  game[0].content = std::string(3000, 'A');
  return game;
}

PublishOptions WithPackage() {
  PublishOptions options;
  options.package = true;
  return options;
}

// The request targets are collected into a set, so tests check which paths were asked for, not how
// often or in what order.
std::set<std::string> Targets(const HttpTestServer& server) {
  std::set<std::string> targets;
  for (const HttpTestRequest& request : server.Requests()) targets.insert(request.target);
  return targets;
}

void ExpectInstalled(const UpdateSite& site, const std::vector<TreeFile>& game) {
  for (const TreeFile& file : game) {
    ASSERT_TRUE(site.IsInstalled(file.path)) << file.path;
    EXPECT_TRUE(site.Installed(file.path) == file.content) << file.path;
  }
}

class FullPackageTest : public ::testing::Test {
protected:
  RunOutcome RunWithUpdateNow(const std::string& value) {
    site_.SetUpdateNow(value);
    return RunUpdate(server_.Url("/"), site_.Options());
  }

  UpdateSite site_;
  // server_ is built from site_.Tree(), which works only because site_ is declared, and so
  // constructed, first.
  HttpTestServer server_{ServeFolder(site_.Tree())};
};

TEST_F(FullPackageTest, AnEmptyFolderGetsThePackageAndNoSingleFile) {
  site_.Publish(kGameV1, WithPackage());
  // Two runs come back. The first finds the empty folder and answers kFullPackageNeeded. The
  // second starts with update-now at 2 and fetches the package.
  const std::vector<RunOutcome> runs = test::RunClientUpdate(server_.Url("/"), site_.Options());
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].result, UpdateResult::kFullPackageNeeded);
  EXPECT_EQ(runs[1].update_now_at_start, 2);
  EXPECT_EQ(runs[1].result, UpdateResult::kFetched);
  EXPECT_EQ(site_.UpdateNow(), "0");
  ExpectInstalled(site_, kGameV1);
  EXPECT_FALSE(site_.IsInstalled("package.zip"));
  const std::set<std::string> targets = Targets(server_);
  EXPECT_THAT(targets, Contains("/complete/release.json"));
  EXPECT_THAT(targets, Contains("/complete/package.zip"));
  // Since the package supplied every file, none is requested singly.
  EXPECT_THAT(targets, Not(Contains("/a.dat")));
  EXPECT_THAT(runs[1].statuses, Contains("正在下载完整包..."));
  EXPECT_THAT(runs[1].statuses, Contains("下载文件: package.zip"));
  EXPECT_THAT(runs[1].statuses, Contains("正在解压缩: package.zip"));
  // The package counts as the one file fetched in that run.
  EXPECT_EQ(runs[1].statistics.files_fetched, 1);
  // The files the package brought are verified and recorded in the same run.
  EXPECT_THAT(site_.Installed("data/update.local"), HasSubstr("data\\deep\\c.bin="));
}

TEST_F(FullPackageTest, APackageAlreadyOnDiskIsUnpackedAndWhatItLacksComesSingly) {
  site_.Publish(kGameV1, WithPackage());
  // The v1 package is copied into the install folder before v2 is published, so the client finds
  // an out-of-date package already on disk.
  std::filesystem::copy_file(site_.Tree() + "complete/package.zip", site_.Folder() + "package.zip");
  site_.Publish(GameV2(), WithPackage());
  const RunOutcome run = RunWithUpdateNow("2");
  EXPECT_EQ(run.result, UpdateResult::kFetched);
  ExpectInstalled(site_, GameV2());
  EXPECT_FALSE(site_.IsInstalled("package.zip"));
  const std::set<std::string> targets = Targets(server_);
  // The package on disk is used and not downloaded. Only a.dat, changed in v2, is requested
  // singly, and the unchanged b.txt is not requested again in its packed form.
  EXPECT_THAT(targets, Not(Contains("/complete/package.zip")));
  EXPECT_THAT(targets, Contains("/a.dat"));
  EXPECT_THAT(targets, Not(Contains("/data/b.txt.zip")));
}

TEST_F(FullPackageTest, ADownloadedPackageWithTheWrongDigestIsNeverOpenedAndSingleFilesFollow) {
  site_.Publish(kGameV1, WithPackage());
  const std::string package = site_.Tree() + "complete/package.zip";
  // The file is overwritten with the same number of bytes, so its size still matches and only the
  // digest check can reject it.
  test::WriteFile(package, std::string(std::filesystem::file_size(package), 'j'));
  const RunOutcome run = RunWithUpdateNow("2");
  EXPECT_THAT(run.statuses, Not(Contains("正在解压缩: package.zip")));
  EXPECT_THAT(run.statuses, Not(Contains("文件解压缩失败，失败，请稍后再试")));
  EXPECT_THAT(run.statuses, Contains("package.zip 校验错误，请稍后再试 "));
  EXPECT_FALSE(site_.IsInstalled("package.zip"));
  EXPECT_EQ(run.result, UpdateResult::kFetched);
  ExpectInstalled(site_, kGameV1);
  EXPECT_THAT(Targets(server_), Contains("/a.dat"));
}

TEST_F(FullPackageTest, DescriptionsThatCannotBeUsedLeadToSingleFiles) {
  struct Case {
    const char* label;
    std::string release_json;  // empty: none on the server
    std::string log_part;
  };
  // Each case builds its own site and server below, so requests and logs of one case cannot leak
  // into another.
  const Case cases[] = {
      {"no description", "", "更新失败，请稍后再试"},
      {"not JSON", "<html>", "更新失败，请稍后再试"},
      {"a package outside the folder", R"({"File":"..\\outside.zip","MD5":"","Size":10})",
       "拒绝越出程序目录的文件: ..\\outside.zip"},
      // A negative size would have let a package of any length through to the disk.
      {"a negative size", R"({"File":"package.zip","MD5":"0123456789abcdef0123456789ABCDEF","Size":-5})",
       "完整包描述无效: 大小为负数 (-5)"},
      {"a digest that is no digest", R"({"File":"package.zip","MD5":"xyz","Size":10})",
       "完整包描述无效: MD5 值不是 32 位十六进制数"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    UpdateSite site;
    site.Publish(kGameV1, WithPackage());
    const std::string release = site.Tree() + "complete/release.json";
    std::filesystem::remove(release);
    if (!c.release_json.empty()) test::WriteFile(release, c.release_json);
    // outside.zip exists at the tree root so that a description naming ..\outside.zip points at a
    // real file. The check below shows that it never lands beside the install folder.
    test::WriteFile(site.Tree() + "outside.zip", "not a package");
    site.SetUpdateNow("2");
    HttpTestServer server(ServeFolder(site.Tree()));
    const RunOutcome run = RunUpdate(server.Url("/"), site.Options());
    EXPECT_EQ(run.result, UpdateResult::kFetched);
    ExpectInstalled(site, kGameV1);
    EXPECT_THAT(AnsiToUtf8(site.RunLog()), HasSubstr(c.log_part));
    EXPECT_FALSE(std::filesystem::exists(site.Outside("outside.zip")));
    // No usable description means the package is never requested, and every file arrives singly
    // instead.
    EXPECT_THAT(Targets(server), Not(Contains("/complete/package.zip")));
  }
}

// ReadPackageDescription returns nothing for text that is not JSON, but throws EInvalidCast when
// the JSON root is not an object. SameDigestText compares digests ignoring case and treats two
// empty digests as different.
TEST(PackageDescription, ReadsItsThreeKeysAndRaisesForAnotherRoot) {
  const std::optional<TPackageDescription> description =
      ReadPackageDescription(R"({"File":"sub\\p.zip","MD5":"ABCDEF","Size":1234})");
  ASSERT_TRUE(description.has_value());
  EXPECT_EQ(description->File, "sub\\p.zip");
  EXPECT_EQ(description->MD5, "ABCDEF");
  EXPECT_EQ(description->Size, 1234);
  EXPECT_FALSE(ReadPackageDescription("{").has_value());
  EXPECT_THROW(ReadPackageDescription("[1]"), EInvalidCast);
  EXPECT_TRUE(SameDigestText("abcdef", "ABCDEF"));
  EXPECT_FALSE(SameDigestText("", ""));
}

}  // namespace
}  // namespace corvane
