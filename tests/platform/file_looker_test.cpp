/*
 * Checks that a FileLooker, which keeps the folder of its last look open between calls, answers
 * every path exactly as the one-off LookAtFile does. The looker must give the same answer whatever
 * happened to that folder between looks. A list of steps changes the tree, then looks, then
 * compares both answers as rendered by Told. A second test counts the entries of /proc/self/fd to
 * check that the looker holds at most one descriptor and gives it up on Forget and on destruction.
 */
#include "platform/file_looker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "support/scoped_time_zone.h"
#include "support/temp_folder.h"

#ifndef _WIN32
#include <dirent.h>
#endif

namespace corvane {
namespace {

using test::FsPath;
using test::ScopedTimeZone;
using test::TempFolder;
using test::WriteFile;

// 中文.pak: code page 936 in the program, UTF-8 on disk.
constexpr const char* kAnsiName = "\xD6\xD0\xCE\xC4.pak";
constexpr const char* kUtf8Name = "\xE4\xB8\xAD\xE6\x96\x87.pak";

// Renders stamp, last write and size as one string, or "no file", so a single EXPECT_EQ compares
// every field and the absent case.
std::string Told(const std::optional<FileLook>& look) {
  if (!look) return "no file";
  return std::to_string(look->stamp) + " " + std::to_string(look->last_write) + " " + std::to_string(look->size);
}

void MakeFolder(const std::string& path) { std::filesystem::create_directories(FsPath(path)); }
void RemoveAll(const std::string& path) { std::filesystem::remove_all(FsPath(path)); }

// One looker goes through the steps in order, so that each look follows the one before with its
// folder still open; every answer must be the whole path's.
TEST(FileLooker, TellsWhatLookAtFileTellsWhateverHappenedToTheFolderBetween) {
  // The POSIX zone "CST-8" is UTC+8; pinning it keeps the stamps independent of the machine's
  // zone.
  const ScopedTimeZone china("CST-8");
  const TempFolder dir;
  MakeFolder(dir / "a/sub");
  MakeFolder(dir / "b");
  for (const char* name : {"a/f1", "a/f2", "a/old", "a/late", "b/g"}) WriteFile(dir / name, name);
  // The file is made under its UTF-8 name but looked up below under the code page 936 name, so the
  // looker must convert.
  WriteFile(dir / "a/" + kUtf8Name, "x");
  // Outside MS-DOS stamps at either end: files all the same, with stamp -1.
  ASSERT_TRUE(SetFileLastWriteTime(dir / "a/old", FileTimeFromUnix(86400)));
  // 7'000'000'000 seconds lies past the last year an MS-DOS stamp can hold, as 86400 lies before
  // the first.
  ASSERT_TRUE(SetFileLastWriteTime(dir / "a/late", FileTimeFromUnix(7'000'000'000)));

  struct Step {
    const char* what;
    std::function<void()> change;
    // Paths mix "/" from dir with "\" inside it, so the looker must accept both separators.
    std::string path;  // as the program writes it, "\" inside the folder
    bool file;
  };
  const auto nothing = [] {};
  const Step steps[] = {
      {"a file", nothing, dir / "a\\f1", true},
      {"another file of the same folder", nothing, dir / "a\\f2", true},
      {"a folder", nothing, dir / "a\\sub", false},
      {"a missing name", nothing, dir / "a\\none", false},
      {"a name below a file", nothing, dir / "a\\f1\\x", false},
      {"a name in code page 936", nothing, dir / "a\\" + kAnsiName, true},
      {"a file written in 1970", nothing, dir / "a\\old", true},
      {"a file written in 2191", nothing, dir / "a\\late", true},
      {"a missing folder", nothing, dir / "none\\f1", false},
      {"the other folder", nothing, dir / "b\\g", true},
      {"back to the first folder", nothing, dir / "a\\f1", true},
      {"the first folder removed", [&] { RemoveAll(dir / "a"); }, dir / "a\\f2", false},
      {"the first folder made again",
       [&] {
         MakeFolder(dir / "a");
         WriteFile(dir / "a/f2", "again");
       },
       dir / "a\\f2", true},
      {"a file of the folder made again", nothing, dir / "a\\f2", true},
      {"removed and made again between two looks",
       [&] {
         // The folder the looker still holds open is removed and replaced between two looks, so
         // the answer must come from the new folder.
         RemoveAll(dir / "a");
         MakeFolder(dir / "a");
         WriteFile(dir / "a/f1", "again");
       },
       dir / "a\\f1", true},
      {"a file of the old folder not made again", nothing, dir / "a\\f2", false},
      {"a file replaced by a folder",
       [&] {
         RemoveAll(dir / "a/f1");
         MakeFolder(dir / "a/f1");
       },
       dir / "a\\f1", false},
      {"a folder replaced by a file",
       [&] {
         RemoveAll(dir / "b");
         WriteFile(dir / "b", "x");
       },
       dir / "b\\g", false},
      {"a file made in the open folder", [&] { WriteFile(dir / "a/new", "x"); }, dir / "a\\new", true},
      {"a name without folder", nothing, "corvane-no-such-file", false},
  };
  // A fresh looker per name checks the stamp is -1 directly. The Told comparison alone would pass
  // if both functions agreed on some other value.
  for (const char* name : {"a\\old", "a\\late"}) {
    const std::optional<FileLook> look = FileLooker().Look(dir / name);
    ASSERT_TRUE(look.has_value()) << name;
    EXPECT_EQ(look->stamp, -1) << name;
  }
  // One looker serves all steps, so each look starts with the previous step's folder still open.
  FileLooker looker;
  for (const Step& step : steps) {
    // The change runs before the look, so the look sees the tree as changed.
    step.change();
    const std::optional<FileLook> look = looker.Look(step.path);
    EXPECT_EQ(look.has_value(), step.file) << step.what;
    EXPECT_EQ(Told(look), Told(LookAtFile(step.path))) << step.what;
  }
}

#ifndef _WIN32
// The count includes "." and "..". It also includes the listing's own descriptor, so only
// differences between counts mean anything.
int OpenDescriptors() {
  int count = 0;
  DIR* listing = ::opendir("/proc/self/fd");
  while (::readdir(listing) != nullptr) ++count;
  ::closedir(listing);
  return count;
}

// One folder open at most, none once forgotten or gone.
TEST(FileLooker, KeepsOneFolderOpenAtMost) {
  const TempFolder dir;
  for (const char* name : {"a", "b", "c"}) {
    MakeFolder(dir / name);
    WriteFile(dir / name + "/f", "x");
  }
  const int before = OpenDescriptors();
  {
    FileLooker looker;
    for (const char* name : {"a", "b", "c", "a"}) {
      ASSERT_TRUE(looker.Look(dir / name + "\\f").has_value());
      // Exactly one more than before, even after moving to another folder, so the previous folder
      // must have been closed.
      EXPECT_EQ(OpenDescriptors(), before + 1) << name;
    }
    looker.Forget();
    // Forget closes the open folder, and the looker can still look afterwards.
    EXPECT_EQ(OpenDescriptors(), before);
    ASSERT_TRUE(looker.Look(dir / "b\\f").has_value());
  }
  // Destruction closes the folder opened by the last look.
  EXPECT_EQ(OpenDescriptors(), before);
}
#endif

}  // namespace
}  // namespace corvane
