// The client update end to end against nginx: a full package into an empty folder, then single
// files for what was damaged or deleted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/nginx_fixture.h"
#include "update/update_run_fixture.h"

namespace corvane {
namespace {

using test::NginxFixture;
using test::NginxOptions;
using test::RunOutcome;
using test::TreeFile;
using test::UpdateSite;
using ::testing::ElementsAre;

// Twelve pairs of files that grow with the index, compressible text and random binary seeded by
// the index, plus launcher.update.
std::vector<TreeFile> Game() {
  std::vector<TreeFile> game;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "data/part" + std::to_string(i);
    game.push_back({name + ".txt", test::CompressibleBytes(5000 + static_cast<size_t>(i) * 3000)});
    game.push_back({name + ".bin", test::RandomBytes(2000 + static_cast<size_t>(i) * 70000, i + 1)});
  }
  game.push_back({"launcher.update", "new launcher"});
  return game;
}

// The paths of the GET requests in nginx's access log from line first on.
std::vector<std::string> RequestedPaths(const std::string& log, size_t first) {
  std::vector<std::string> paths;
  std::istringstream lines(log);
  std::string line;
  // n counts every line, so lines before first are skipped even when they hold a GET.
  for (size_t n = 0; std::getline(lines, line); ++n) {
    const size_t get = line.find("\"GET ");
    if (n < first || get == std::string::npos) continue;
    // The path runs from just after the quote, GET and space up to the next space.
    paths.push_back(line.substr(get + 5, line.find(' ', get + 5) - get - 5));
  }
  return paths;
}

size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(UpdateNginx, AnEmptyFolderTakesThePackageAndLaterOnlyTheDamagedFilesComeAgain) {
  CORVANE_SKIP_WITHOUT_NGINX();
  UpdateSite site;
  const std::vector<TreeFile> game = Game();
  PublishOptions options;
  options.package = true;
  site.Publish(game, options);
  const NginxFixture nginx(NginxOptions{site.Tree()});
  const std::string base = nginx.Url("/");

  const std::vector<RunOutcome> first = test::RunClientUpdate(base, site.Options());
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].result, UpdateResult::kFullPackageNeeded);
  EXPECT_EQ(first[1].result, UpdateResult::kFetched) << nginx.ErrorLog();
  for (const TreeFile& file : game) EXPECT_TRUE(site.Installed(file.path) == file.content) << file.path;
  const std::string log_after_first = nginx.WaitForAccessLog(1);

  site.Install("data/part3.bin", "damaged");
  // Another modification stamp, as a damage normally brings: stamps have two-second steps.
  std::filesystem::last_write_time(site.Folder() + "data/part3.bin",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(30));
  std::filesystem::remove(site.Folder() + "data/part7.txt");
  const std::vector<RunOutcome> second = test::RunClientUpdate(base, site.Options());
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].result, UpdateResult::kSingleFilesNeeded);
  EXPECT_EQ(second[1].result, UpdateResult::kFetched);
  // Only the damaged file and the deleted file are fetched.
  EXPECT_EQ(second[1].statistics.files_fetched, 2);
  for (const TreeFile& file : game) EXPECT_TRUE(site.Installed(file.path) == file.content) << file.path;
  EXPECT_EQ(site.UpdateNow(), "0");

  // The log lines from the first run are skipped, so only the second run's requests are collected.
  const std::string log = nginx.WaitForAccessLog(LineCount(log_after_first) + 4);
  std::set<std::string> fetched;
  for (const std::string& path : RequestedPaths(log, LineCount(log_after_first))) {
    if (!path.ends_with("update.json")) fetched.insert(path);
  }
  // The text file comes as its .zip and the binary comes raw; manifest requests are left out of
  // the set.
  EXPECT_THAT(fetched, ElementsAre("/data/part3.bin", "/data/part7.txt.zip")) << log;
}

}  // namespace
}  // namespace corvane
