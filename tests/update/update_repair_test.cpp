// Repairs of a few files among many: what the runs leave in the records and beside the files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "manifest/md5_text.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "support/http_test_responses.h"
#include "support/http_test_server.h"
#include "support/test_content.h"
#include "update/update_run_fixture.h"

namespace corvane {
namespace {

using test::HttpTestServer;
using test::RunClientUpdate;
using test::RunOutcome;
using test::RunUpdate;
using test::ServeFolder;
using test::TreeFile;
using test::UpdateSite;
using test::WithoutArchives;
using ::testing::UnorderedElementsAreArray;

// count files spread over three folders: a/f00.dat, b/f01.dat, c/f02.dat, a/f03.dat, ...
std::vector<TreeFile> Game(int count) {
  std::vector<TreeFile> files;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%c/f%02d.dat", 'a' + i % 3, i);
    files.push_back({name, test::RandomBytes(200 + static_cast<size_t>(i), static_cast<uint32_t>(i + 7))});
  }
  return files;
}

std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The game published and installed by a first full run from server.
void InstallGame(UpdateSite& site, const std::vector<TreeFile>& game, const HttpTestServer& server) {
  site.Publish(game, WithoutArchives());
  site.SetUpdateNow("1");
  ASSERT_EQ(RunUpdate(server.Url("/"), site.Options()).result, UpdateResult::kFetched);
}

// Another content and an old date, so that neither the stamp nor the record trusts the file.
void Damage(UpdateSite& site, const TreeFile& file) {
  site.Install(file.path, "damaged");
  ASSERT_TRUE(SetFileLastWriteTime(site.Folder() + file.path, FileTimeFromUnix(978307200)));
}

// The record line of an installed file as it is now.
std::string RecordOf(const UpdateSite& site, const TreeFile& file) {
  const std::string stamp = std::to_string(FileModificationStamp(site.Folder() + file.path));
  return Backslashed(file.path) + "=" + Md5Text(file.content) + "-" + stamp + "\r";
}

// The record file after a repair holds every file once, with its digest and its stamp as it is
// now: the untouched ones as they were, in their order, the repaired ones after them.
TEST(UpdateRepair, TheRecordsAfterRepairingAFewFilesAreCompleteAndCorrect) {
  UpdateSite site;
  const std::vector<TreeFile> game = Game(30);
  HttpTestServer server(ServeFolder(site.Tree()));
  ASSERT_NO_FATAL_FAILURE(InstallGame(site, game, server));
  const std::vector<std::string> before = Lines(site.Installed("data/update.local"));
  ASSERT_EQ(before.size(), game.size());

  // Two files damaged (another content, another date), one deleted.
  const std::set<size_t> repaired = {4, 17, 25};
  for (const size_t i : {size_t{4}, size_t{17}}) {
    ASSERT_NO_FATAL_FAILURE(Damage(site, game[i]));
  }
  std::filesystem::remove(site.Folder() + game[25].path);
  const std::vector<RunOutcome> runs = RunClientUpdate(server.Url("/"), site.Options());
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].result, UpdateResult::kSingleFilesNeeded);
  EXPECT_EQ(runs[1].result, UpdateResult::kFetched);
  EXPECT_EQ(runs[1].statistics.files_fetched, 3);
  for (const TreeFile& file : game) EXPECT_EQ(site.Installed(file.path), file.content) << file.path;

  const std::vector<std::string> after = Lines(site.Installed("data/update.local"));
  std::vector<std::string> kept;
  std::vector<std::string> renewed;
  for (size_t i = 0; i < game.size(); ++i) {
    (repaired.contains(i) ? renewed : kept).push_back(RecordOf(site, game[i]));
  }
  std::vector<std::string> untouched_before;
  for (const std::string& line : before) {
    bool of_repaired = false;
    for (const size_t i : repaired) of_repaired |= line.starts_with(Backslashed(game[i].path) + "=");
    if (!of_repaired) untouched_before.push_back(line);
  }
  ASSERT_EQ(after.size(), game.size());
  EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + static_cast<long>(kept.size())), untouched_before);
  EXPECT_THAT(std::vector<std::string>(after.begin() + static_cast<long>(kept.size()), after.end()),
              UnorderedElementsAreArray(renewed));
  EXPECT_THAT(untouched_before, UnorderedElementsAreArray(kept)) << "records of untouched files stay as they were";

  // The next check finds everything valid and leaves the records as they are.
  site.SetUpdateNow("0");
  const std::string records = site.Installed("data/update.local");
  EXPECT_EQ(RunUpdate(server.Url("/"), site.Options()).result, UpdateResult::kNothingToDo);
  EXPECT_EQ(site.Installed("data/update.local"), records);
}

// The fetching run takes over the tree and the records that the check run before it read, unless
// another manifest was published in between; either way it repairs and records the same.
TEST(UpdateRepair, TheFetchingRunTakesTheChecksFindingsOnlyForTheSameManifest) {
  struct Case {
    const char* name;
    bool republish;
  };
  const Case cases[] = {{"the same manifest", false}, {"another manifest published between the runs", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateSite site;
    std::vector<TreeFile> game = Game(12);
    HttpTestServer server(ServeFolder(site.Tree()));
    ASSERT_NO_FATAL_FAILURE(InstallGame(site, game, server));
    ASSERT_NO_FATAL_FAILURE(Damage(site, game[5]));

    const RunOutcome check = RunUpdate(server.Url("/"), site.Options());
    ASSERT_EQ(check.result, UpdateResult::kSingleFilesNeeded);
    ASSERT_NE(check.checked, nullptr);
    ASSERT_NE(check.checked->manifest, nullptr);
    if (c.republish) {
      game[7].content = "new content of f07";
      site.Publish(game, WithoutArchives());
    }
    UpdateRunOptions options = site.Options();
    options.earlier_check = check.checked;
    const size_t lines_before = site.Debug().Lines().size();
    const RunOutcome fetch = RunUpdate(server.Url("/"), options);
    EXPECT_EQ(fetch.result, UpdateResult::kFetched);
    EXPECT_EQ(fetch.statistics.files_fetched, c.republish ? 2 : 1);
    // The server serves the manifest that the run took, so its probe matches and it is the mirror.
    const std::vector<std::string> lines = site.Debug().Lines();
    EXPECT_THAT(std::vector<std::string>(lines.begin() + static_cast<long>(lines_before), lines.end()),
                ::testing::Contains("127.0.0.1"));
    EXPECT_EQ(check.checked->manifest == nullptr, !c.republish) << "the tree is taken for the same bytes only";
    EXPECT_EQ(check.checked->records, nullptr);
    EXPECT_EQ(fetch.checked, nullptr) << "a fetching run hands nothing over";
    std::vector<std::string> expected;
    for (const TreeFile& file : game) {
      EXPECT_EQ(site.Installed(file.path), file.content) << file.path;
      expected.push_back(RecordOf(site, file));
    }
    EXPECT_THAT(Lines(site.Installed("data/update.local")), UnorderedElementsAreArray(expected));
  }
}

// The id of a process that has ended: this test program, asked to run no test.
int64_t EndedProcessId() {
  ChildProcess child = StartProgram(OwnExecutablePath(), "--gtest_filter=-*");
  EXPECT_TRUE(child.Started() && child.WaitForEnd(10000));
  return child.Pid();
}

// What happens to the installation between the check run and the fetching run that takes its
// findings over is seen by the fetching run as by a run of its own: a file damaged or deleted in
// between is fetched too, and a leftover that appears in between goes, also in a folder that the
// check found clean and that had not changed for long.
TEST(UpdateRepair, TheFetchingRunSeesWhatChangedAfterTheCheck) {
  const std::string ended = std::to_string(EndedProcessId());
  struct Case {
    const char* name;
    std::string changed;   // a file of the game damaged or deleted in between, if any
    bool deleted;
    std::string leftover;  // a leftover that appears in between, if any
    bool folders_old;      // the game's folders last changed long before the check
    int fetched;
  };
  const Case cases[] = {
      {"nothing in between", "", false, "", true, 1},
      {"a file damaged in between", "c/f08.dat", false, "", true, 2},
      {"a file deleted in between", "a/f09.dat", true, "", true, 2},
      {"a partial download appears in an old folder", "", false, "b/f04.dat.!tmp", true, 1},
      {"an abandoned replacement appears in an old folder", "", false, "a/f03.dat.!~" + ended + ".0", true, 1},
      {"a resume record appears in a new folder", "", false, "c/f02.dat.!dl", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateSite site;
    const std::vector<TreeFile> game = Game(12);
    HttpTestServer server(ServeFolder(site.Tree()));
    ASSERT_NO_FATAL_FAILURE(InstallGame(site, game, server));
    ASSERT_NO_FATAL_FAILURE(Damage(site, game[5]));
    if (c.folders_old) {
      for (const char* folder : {"a", "b", "c"}) {
        ASSERT_TRUE(SetFileLastWriteTime(site.Folder() + folder, FileTimeFromUnix(978307200)));
      }
    }

    const RunOutcome check = RunUpdate(server.Url("/"), site.Options());
    ASSERT_EQ(check.result, UpdateResult::kSingleFilesNeeded);
    ASSERT_NE(check.checked, nullptr);
    EXPECT_EQ(check.checked->clean_folders.size() >= 3, c.folders_old) << "old clean folders are handed over";
    if (!c.changed.empty()) {
      if (c.deleted) {
        std::filesystem::remove(site.Folder() + c.changed);
      } else {
        site.Install(c.changed, "damaged too");
        ASSERT_TRUE(SetFileLastWriteTime(site.Folder() + c.changed, FileTimeFromUnix(978307200)));
      }
    }
    if (!c.leftover.empty()) site.Install(c.leftover, "left");
    UpdateRunOptions options = site.Options();
    options.earlier_check = check.checked;
    const RunOutcome fetch = RunUpdate(server.Url("/"), options);
    EXPECT_EQ(fetch.result, UpdateResult::kFetched);
    EXPECT_EQ(fetch.statistics.files_fetched, c.fetched);
    if (!c.leftover.empty()) {
      EXPECT_FALSE(site.IsInstalled(c.leftover)) << c.leftover;
    }
    std::vector<std::string> expected;
    for (const TreeFile& file : game) {
      EXPECT_EQ(site.Installed(file.path), file.content) << file.path;
      expected.push_back(RecordOf(site, file));
    }
    EXPECT_THAT(Lines(site.Installed("data/update.local")), UnorderedElementsAreArray(expected));
  }
}

// What an earlier download of a file still to be fetched left beside it: a partial file without
// its record or a record without its partial file goes, a pair stays for the download to resume
// or replace; in a folder that the check read and handed over as clean (its time put back, so that
// the fetching run does not read it again), in one whose change the fetching run sees, and in one
// that held it already at the check. The file comes right in every case.
TEST(UpdateRepair, LeftoversOfAFileToFetchGoWhereverTheyAppear) {
  enum class When { kBeforeTheCheck, kAfterTheCheckUnseen, kAfterTheCheckSeen };
  struct Case {
    const char* name;
    std::vector<std::string> left;  // beside c/f05.dat, the damaged file
    When when;
    bool go;
  };
  const std::vector<std::string> partial = {"c/f05.dat.!tmp"};
  const std::vector<std::string> record = {"c/f05.dat.!dl"};
  const std::vector<std::string> pair = {"c/f05.dat.!tmp", "c/f05.dat.!dl"};
  const Case cases[] = {
      {"a partial file before the check", partial, When::kBeforeTheCheck, true},
      {"a record before the check", record, When::kBeforeTheCheck, true},
      {"a pair before the check", pair, When::kBeforeTheCheck, false},
      {"a partial file in a folder handed over as clean", partial, When::kAfterTheCheckUnseen, true},
      {"a record in a folder handed over as clean", record, When::kAfterTheCheckUnseen, true},
      {"a pair in a folder handed over as clean", pair, When::kAfterTheCheckUnseen, false},
      {"a partial file in a folder changed after the check", partial, When::kAfterTheCheckSeen, true},
      {"a record in a folder changed after the check", record, When::kAfterTheCheckSeen, true},
      {"a pair in a folder changed after the check", pair, When::kAfterTheCheckSeen, false},
  };
  const uint64_t long_ago = FileTimeFromUnix(978307200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateSite site;
    const std::vector<TreeFile> game = Game(12);
    HttpTestServer server(ServeFolder(site.Tree()));
    ASSERT_NO_FATAL_FAILURE(InstallGame(site, game, server));
    ASSERT_NO_FATAL_FAILURE(Damage(site, game[5]));
    const auto leave = [&] {
      for (const std::string& file : c.left) site.Install(file, "left by an earlier download");
    };
    if (c.when == When::kBeforeTheCheck) leave();
    for (const char* folder : {"a", "b", "c"}) {
      ASSERT_TRUE(SetFileLastWriteTime(site.Folder() + folder, long_ago));
    }
    const RunOutcome check = RunUpdate(server.Url("/"), site.Options());
    ASSERT_EQ(check.result, UpdateResult::kSingleFilesNeeded);
    ASSERT_NE(check.checked, nullptr);
    EXPECT_EQ(check.checked->clean_folders.contains(site.Folder() + "c\\"), c.when != When::kBeforeTheCheck);
    if (c.when != When::kBeforeTheCheck) leave();
    if (c.when == When::kAfterTheCheckUnseen) {
      ASSERT_TRUE(SetFileLastWriteTime(site.Folder() + "c", long_ago));
    }
    UpdateRunOptions options = site.Options();
    options.earlier_check = check.checked;
    const RunOutcome fetch = RunUpdate(server.Url("/"), options);
    EXPECT_EQ(fetch.result, UpdateResult::kFetched);
    for (const TreeFile& file : game) EXPECT_EQ(site.Installed(file.path), file.content) << file.path;
    if (c.go) {
      for (const std::string& file : c.left) EXPECT_FALSE(site.IsInstalled(file)) << file;
    }
  }
}

// An installation with nothing to fetch still loses what ended runs left beside its files, in
// any of its folders, and keeps every other name.
TEST(UpdateRepair, ACheckOfAnUpToDateInstallationRemovesLeftoversBesideItsFiles) {
  UpdateSite site;
  const std::vector<TreeFile> game = Game(6);
  HttpTestServer server(ServeFolder(site.Tree()));
  ASSERT_NO_FATAL_FAILURE(InstallGame(site, game, server));
  const std::string ended = std::to_string(EndedProcessId());
  struct Case {
    std::string path;
    bool stays;
  };
  const Case cases[] = {
      {"b/f01.dat.!~" + ended + ".0", false},  // a replacement whose writer has ended
      {"c/f02.dat.!tmp", false},               // a partial download of a file in place
      {"a/f03.dat.!dl", false},                // a resume record of a file in place
      {"a/notes.txt", true},                   // the player's own
      {"c/other.zip", true},
      {"b/x.dat.!tmp", true},                  // beside no file of the game
  };
  for (const Case& c : cases) site.Install(c.path, "x");
  site.SetUpdateNow("0");
  EXPECT_EQ(RunUpdate(server.Url("/"), site.Options()).result, UpdateResult::kNothingToDo);
  for (const Case& c : cases) EXPECT_EQ(site.IsInstalled(c.path), c.stays) << c.path;
  for (const TreeFile& file : game) EXPECT_EQ(site.Installed(file.path), file.content) << file.path;
}

}  // namespace
}  // namespace corvane
