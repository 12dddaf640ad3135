#include "update/leftover_sweep.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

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
    EXPECT_EQ(LeftoversMayBeIn(c.folders), c.may) << ::testing::PrintToString(c.folders);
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
