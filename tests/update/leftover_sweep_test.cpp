#include "update/leftover_sweep.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/process.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::TempFolder;
using test::WriteFile;

// The id of a process that has ended: this test program, asked to run no test.
int64_t EndedProcessId() {
  ChildProcess child = StartProgram(OwnExecutablePath(), "--gtest_filter=-*");
  EXPECT_TRUE(child.Started() && child.WaitForEnd(10000));
  return child.Pid();
}

std::set<std::string> FilesBelow(const std::string& folder) {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) files.insert(std::filesystem::relative(entry.path(), folder).generic_string());
  }
  return files;
}

// Only the engine's own names go, only beside the files named, and only what no one can use.
TEST(LeftoverSweep, RemovesWhatEndedRunsLeftBesideTheFilesItLooksAfter) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "data");
  const std::string ended = std::to_string(EndedProcessId());
  const std::string own = std::to_string(OwnProcessId());
  struct Case {
    std::string file;
    bool stays;
    const char* why;
  };
  std::vector<Case> cases = {
      {"a.dat", true, "a file looked after"},
      {"a.dat.!~" + ended + ".3", false, "its writer has ended"},
      {"a.dat.!~" + own + ".9", true, "this process may be writing it"},
      {"a.dat.~" + ended + ".4", true, "not a name the engine makes"},
      {"x.dat.!~" + ended + ".1", true, "beside a file not looked after"},
      {"ErrorLog.txt.!~" + ended + ".0", false, "the run log's"},
      {"data/b.dat.!~" + ended + ".5", false, "in a folder below"},
      {"c.pak.!tmp", true, "a partial download with its record, still to be downloaded"},
      {"c.pak.!dl", true, "its record"},
      {"c.pak.!dl.!new", false, "a record being replaced"},
      {"c.pak.!inf", false, "a body being inflated"},
      {"e.pak.!tmp", false, "a partial download without its record"},
      {"a.dat.!tmp", false, "a partial download of a file in place"},
      {"a.dat.!dl", false, "its record"},
      {"d.dat.zip", false, "the archive of a file in place"},
      {"d.dat.zip.!dl", false, "a record of a file in place"},
      {"f.pak.!tmp", true, "a download not looked after"},
      {"f.pak.!dl", true, "its record"},
      {"g.dat.zip", true, "an archive not named"},
  };
#ifndef _WIN32
  // init runs as long as the system; Windows has no process id sure to be running but this
  // program's own, which the case above takes.
  cases.push_back({"a.dat.!~1.2", true, "its writer still runs"});
#endif
  for (const Case& c : cases) WriteFile(dir / c.file, "x");
  LeftoverTargets targets;
  targets.replaced = {dir / "a.dat", dir / "ErrorLog.txt", dir / "data\\b.dat"};
  targets.downloading = {dir / "c.pak", dir / "e.pak"};
  targets.downloaded = {dir / "a.dat", dir / "d.dat.zip"};
  targets.spent = {dir / "d.dat.zip"};
  RemoveLeftovers(targets);
  const std::set<std::string> left = FilesBelow(dir.Path());
  for (const Case& c : cases) EXPECT_EQ(left.contains(c.file), c.stays) << c.file << ": " << c.why;
}

// The look before a sweep: only names the sweep might remove count, in any of the folders.
TEST(LeftoverSweep, LeftoversMayBeOnlyWhereAMarkedNameOrAnArchiveIs) {
  TempFolder dir;
  for (const char* folder : {"plain", "partial", "replacement", "archive", "empty"}) {
    std::filesystem::create_directory(dir / folder);
    WriteFile(dir / (std::string(folder) + "/a.dat"), "x");
  }
  WriteFile(dir / "plain/b.zipx", "x");
  WriteFile(dir / "plain/c!.dat", "x");
  WriteFile(dir / "partial/a.dat.!tmp", "x");
  WriteFile(dir / "replacement/a.dat.!~1.2", "x");
  WriteFile(dir / "archive/a.dat.zip", "x");
  const std::string plain = dir / "plain\\";
  struct Case {
    std::set<std::string> folders;
    bool may;
  };
  const Case cases[] = {
      {{}, false},
      {{plain}, false},
      {{plain, dir / "missing\\"}, false},
      {{plain, dir / "partial\\"}, true},
      {{dir / "replacement\\"}, true},
      {{dir / "archive\\", plain}, true},
  };
  for (const Case& c : cases) {
    CleanFolders clean;
    std::set<std::string> read_clean;
    EXPECT_EQ(LeftoversMayBeIn(c.folders, {}, 0, clean, read_clean), c.may) << ::testing::PrintToString(c.folders);
  }
}

// A folder found clean is passed on only when its last change was clearly before the look, and
// is taken as clean again, unread, only while its last-write time is the one passed on.
TEST(LeftoverSweep, AFolderFoundCleanIsReadAgainOnlyWhenItsTimeChanged) {
  const uint64_t long_ago = FileTimeFromUnix(978307200);
  const uint64_t now = FileTimeFromUnix(1700000000);
  struct Case {
    const char* name;
    uint64_t folder_time;          // the folder's last write, before anything below
    bool known;                    // passed in as clean with folder_time
    const char* added;             // a name added afterwards, if any
    bool time_put_back;            // the folder's time set back to folder_time after that
    bool may;
    std::optional<uint64_t> clean;  // what is passed on
  };
  const Case cases[] = {
      {"old, unknown", long_ago, false, nullptr, false, false, long_ago},
      {"recent, unknown", now - 10'000'000, false, nullptr, false, false, std::nullopt},
      {"old, known, unchanged", long_ago, true, nullptr, false, false, long_ago},
      {"old, known, a leftover added", long_ago, true, "a.dat.!tmp", false, true, std::nullopt},
      {"old, known, a plain name added", long_ago, true, "b.dat", false, false, std::nullopt},
      // Only the time tells: a folder whose time is put back is not read.
      {"old, known, a leftover added, time put back", long_ago, true, "a.dat.!tmp", true, false, long_ago},
      {"old, unknown, a leftover added, time put back", long_ago, false, "a.dat.!tmp", true, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    std::filesystem::create_directory(dir / "f");
    WriteFile(dir / "f/a.dat", "x");
    const std::string folder = dir / "f\\";
    ASSERT_TRUE(SetFileLastWriteTime(folder, c.folder_time));
    CleanFolders known;
    if (c.known) known.emplace(folder, c.folder_time);
    if (c.added != nullptr) {
      WriteFile(dir / (std::string("f/") + c.added), "x");
      if (c.time_put_back) {
        ASSERT_TRUE(SetFileLastWriteTime(folder, c.folder_time));
      }
    }
    CleanFolders clean;
    std::set<std::string> read_clean;
    EXPECT_EQ(LeftoversMayBeIn({folder}, known, now, clean, read_clean), c.may);
    EXPECT_EQ(clean.contains(folder) ? std::optional(clean.at(folder)) : std::nullopt, c.clean);
  }
}

// What the look read and found clean, whatever the folder's time: a download into such a folder
// finds nothing of an earlier run beside its file. A folder taken as clean unread is not among
// them, nor any after the first that may hold leftovers.
TEST(LeftoverSweep, TellsWhichFoldersItReadAndFoundClean) {
  const uint64_t long_ago = FileTimeFromUnix(978307200);
  const uint64_t now = FileTimeFromUnix(1700000000);
  TempFolder dir;
  for (const char* folder : {"plain", "partial", "recent", "known", "changed"}) {
    std::filesystem::create_directory(dir / folder);
    WriteFile(dir / (std::string(folder) + "/a.dat"), "x");
  }
  WriteFile(dir / "partial/a.dat.!tmp", "x");
  const auto path = [&](const char* folder) { return dir / (std::string(folder) + "\\"); };
  for (const char* folder : {"plain", "partial", "known", "changed"}) ASSERT_TRUE(SetFileLastWriteTime(path(folder), long_ago));
  ASSERT_TRUE(SetFileLastWriteTime(path("recent"), now - 10'000'000));
  const CleanFolders known = {{path("known"), long_ago}, {path("changed"), long_ago - 10'000'000}};
  struct Case {
    std::set<std::string> folders;
    bool may;
    std::set<std::string> read_clean;
  };
  const Case cases[] = {
      {{path("plain"), path("missing")}, false, {path("plain"), path("missing")}},
      {{path("recent")}, false, {path("recent")}},
      {{path("known"), path("changed")}, false, {path("changed")}},
      {{path("partial"), path("plain")}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.folders));
    CleanFolders clean;
    std::set<std::string> read_clean;
    EXPECT_EQ(LeftoversMayBeIn(c.folders, known, now, clean, read_clean), c.may);
    EXPECT_EQ(read_clean, c.read_clean);
  }
}

TEST(LeftoverSweep, AFolderThatIsMissingIsPassedOver) {
  TempFolder dir;
  LeftoverTargets targets;
  targets.replaced = {dir / "missing/a.dat"};
  targets.downloading = {dir / "missing/b.dat"};
  RemoveLeftovers(targets);
  EXPECT_TRUE(FilesBelow(dir.Path()).empty());
}

}  // namespace
}  // namespace corvane
