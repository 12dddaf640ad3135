/*
 * Exercises the path and file helpers of platform/fs.h against real files in a TempFolder. It
 * covers splitting and converting code page 936 paths, existence and readability checks, MS-DOS
 * stamps and 100-nanosecond write times, copying, renaming and replacing content with read-only or
 * running targets, the naming of replacement files, and listing and bounded reading. Paths are
 * written as the program writes them, with "\" and 936 bytes, and reach the disk with "/" and
 * UTF-8. ScopedTimeZone pins local time wherever a stamp depends on it.
 */
#include "platform/fs.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <vector>
#include <filesystem>
#include <signal.h>

#include "platform/process.h"
#include "support/scoped_time_zone.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::ReadFile;
using test::ScopedTimeZone;
using test::TempFolder;
using test::WriteFile;

TEST(Paths, SplitAtSeparatorsButNotInsideDoubleByteCharacters) {
  struct Case {
    std::string path, folder, name;
  };
  const Case cases[] = {
      {"data\\update.local", "data\\", "update.local"},
      {"/opt/game/launcher.exe", "/opt/game/", "launcher.exe"},
      {"launcher.exe", "", "launcher.exe"},
      {"dir\\", "dir\\", ""},
      // 81 5C is one character whose second byte has the value of "\".
      {"a\\\x81\x5C.txt", "a\\", "\x81\x5C.txt"},
      {"\x81\x5C", "", "\x81\x5C"},
      // A lead byte before "/" is no character of its own: the "/" still separates.
      {"\x81/x", "\x81/", "x"},
  };
  // The folder keeps its trailing separator and is empty when there is none. The name is what
  // follows the last real separator, and is empty when the path ends in one.
  for (const Case& c : cases) {
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
  }
}

TEST(Paths, NativePathUsesSlashesAndUtf8Names) {
  // Every "\" becomes "/".
  EXPECT_EQ(NativePath("data\\update.local"), "data/update.local");
  // 936 bytes become UTF-8 while "/" and "\" still separate.
  EXPECT_EQ(NativePath("/g/\xD6\xD0\\a"), "/g/\xE4\xB8\xAD/a");
  // The pair stays one character: its second byte is converted with it, not turned into "/".
  EXPECT_EQ(NativePath("\x81\x5C"), "\xE4\xB9\x97");
}

TEST(Paths, ProgramFolderIsTheFolderOfThisExecutable) {
  const std::string& folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  // The trailing separator lets a file name be appended directly, as the next line does.
  EXPECT_EQ(folder.back(), kPathSeparator);
  EXPECT_TRUE(FileExists(folder + FileNameOf(OwnExecutablePath())));
}

TEST(Files, ExistsMeansAFileNotAFolder) {
  TempFolder dir;
  WriteFile(dir / "file", "x");
  // Accepts "\" and makes every missing level in one call.
  ASSERT_TRUE(CreateFolders(dir / "sub\\deeper\\deepest"));
  EXPECT_TRUE(FileExists(dir / "file"));
  EXPECT_FALSE(FileExists(dir / "sub"));
  EXPECT_TRUE(FolderExists(dir / "sub/deeper/deepest"));
  EXPECT_FALSE(FileExists(dir / "missing"));
  EXPECT_TRUE(CreateFolders(dir / "sub"));  // already there
  EXPECT_FALSE(CreateFolders(dir / "file"));  // there, but a file
  // A file standing where a folder is needed makes the call fail.
  EXPECT_FALSE(CreateFolders(dir / "file\\below"));
}

TEST(Files, ReadableMeansAFileThatOpens) {
  TempFolder dir;
  WriteFile(dir / "file", "x");
  ASSERT_TRUE(CreateFolders(dir / "sub"));
  EXPECT_TRUE(FileReadable(dir / "file"));
  EXPECT_FALSE(FileReadable(dir / "sub"));
  EXPECT_FALSE(FileReadable(dir / "missing"));
}

TEST(Files, ModificationStampIsLocalDosDateAndTime) {
  ScopedTimeZone china("CST-8");
  TempFolder dir;
  WriteFile(dir / "f", "x");
  // 2024-03-05 01:02:03 UTC is 09:02:03 in UTC+8; DOS time keeps two-second steps.
  const int64_t when = 1709600523;
  ASSERT_TRUE(SetFileLastWriteTime(dir / "f", FileTimeFromUnix(when)));
  // (2024 - 1980) << 9 | 3 << 5 | 5 = 22528 + 96 + 5 = 22629.
  const uint32_t date = (2024 - 1980) << 9 | 3 << 5 | 5;
  // 9 << 11 | 2 << 5 | 1 = 18432 + 64 + 1 = 18497; 3 / 2 = 1 because seconds are stored halved.
  const uint32_t time = 9 << 11 | 2 << 5 | 3 / 2;
  // The date fills the high 16 bits and the time the low 16.
  EXPECT_EQ(FileModificationStamp(dir / "f"), static_cast<int32_t>(date << 16 | time));
  EXPECT_EQ(FileModificationStamp(dir / "missing"), -1);
  // A folder gives -1, as a missing file does.
  EXPECT_EQ(FileModificationStamp(dir.Path()), -1);
}

TEST(Files, LastWriteTimeRoundTripsInFileTimeUnits) {
  TempFolder dir;
  WriteFile(dir / "f", "x");
  // 2001-09-09 01:46:40.1234567 UTC
  const uint64_t stamp = FileTimeFromUnix(1000000000, 123456700);
  // (1000000000 + 11644473600) seconds × 10^7 gives 126444736000000000; adding 123456700 ns / 100
  // = 1234567 gives the total. This is a count of 100 ns since 1601.
  EXPECT_EQ(stamp, 126444736001234567ull);
  ASSERT_TRUE(SetFileLastWriteTime(dir / "f", stamp));
  EXPECT_EQ(FileLastWriteTime(dir / "f"), stamp);
  EXPECT_FALSE(FileLastWriteTime(dir / "missing").has_value());
}

// One look gives what the stamp and the last-write time give apart, and nothing for no file.
TEST(Files, LookAtFileAgreesWithStampAndLastWriteTime) {
  ScopedTimeZone china("CST-8");
  TempFolder dir;
  WriteFile(dir / "f", "x");
  WriteFile(dir / "old", "x");
  // The half second survives in last_write but not in the two-second stamp, so both fields are
  // checked apart.
  ASSERT_TRUE(SetFileLastWriteTime(dir / "f", FileTimeFromUnix(1709600523, 500000000)));
  // Before 1980: no MS-DOS stamp, yet a file.
  ASSERT_TRUE(SetFileLastWriteTime(dir / "old", FileTimeFromUnix(86400)));
  for (const std::string& path : {dir / "f", dir / "old"}) {
    const std::optional<FileLook> look = LookAtFile(path);
    ASSERT_TRUE(look.has_value()) << path;
    EXPECT_EQ(look->stamp, FileModificationStamp(path)) << path;
    EXPECT_EQ(look->last_write, FileLastWriteTime(path)) << path;
  }
  EXPECT_EQ(LookAtFile(dir / "old")->stamp, -1);
  EXPECT_FALSE(LookAtFile(dir / "missing").has_value());
  // A folder gives no look, just as a missing path does.
  EXPECT_FALSE(LookAtFile(dir.Path()).has_value());
}

TEST(Files, ReadOnlyFilesRefuseCopyAndDeleteUntilReset) {
  TempFolder dir;
  WriteFile(dir / "new", "new bytes");
  WriteFile(dir / "old", "old");
  ASSERT_TRUE(SetFileReadOnly(dir / "old"));
  EXPECT_TRUE(IsFileReadOnly(dir / "old"));
  // Both refusals must leave the old content, as the next check confirms.
  EXPECT_FALSE(CopyFileOverwrite(dir / "new", dir / "old"));
  EXPECT_FALSE(RemoveFile(dir / "old"));
  EXPECT_EQ(ReadFile(dir / "old"), "old");
  // Clearing the attributes lifts the read-only refusal.
  ASSERT_TRUE(ResetFileAttributes(dir / "old"));
  EXPECT_FALSE(IsFileReadOnly(dir / "old"));
  EXPECT_TRUE(RemoveFile(dir / "old"));
  EXPECT_FALSE(FileExists(dir / "old"));
}

TEST(Files, CopyReplacesContentAndKeepsTheSourceTime) {
  TempFolder dir;
  // A long source ending in "end" checks that the whole content arrives and replaces the previous
  // one.
  WriteFile(dir / "src", std::string(200000, 'a') + "end");
  WriteFile(dir / "dst", "previous content that is longer than nothing");
  ASSERT_TRUE(SetFileLastWriteTime(dir / "src", FileTimeFromUnix(1600000000)));
  ASSERT_TRUE(CopyFileOverwrite(dir / "src", dir / "dst"));
  EXPECT_EQ(ReadFile(dir / "dst"), ReadFile(dir / "src"));
  // The copy carries the source's last write time, not the time of copying.
  EXPECT_EQ(FileLastWriteTime(dir / "dst"), FileTimeFromUnix(1600000000));
  EXPECT_TRUE(CopyFileOverwrite(dir / "src", dir / "fresh"));
  EXPECT_FALSE(CopyFileOverwrite(dir / "missing", dir / "other"));
  // A failed copy must not leave an empty destination behind.
  EXPECT_FALSE(FileExists(dir / "other"));
}

TEST(Files, CopyOntoARunningProgramFailsAndLeavesItIntact) {
  TempFolder dir;
  ASSERT_TRUE(CopyFileOverwrite("/bin/sleep", dir / "busy.exe"));
  // The copy of sleep runs for 30 seconds, long enough to stay running during the copy attempt.
  ChildProcess running = StartProgram(dir / "busy.exe", "30");
  ASSERT_TRUE(running.Started());
  WriteFile(dir / "new", "new");
  EXPECT_FALSE(CopyFileOverwrite(dir / "new", dir / "busy.exe"));
  // The refused copy must leave the running file byte for byte as it was.
  EXPECT_EQ(ReadFile(dir / "busy.exe"), ReadFile("/bin/sleep"));
  ::kill(running.Pid(), SIGKILL);
  EXPECT_TRUE(running.WaitForEnd(10000));
}

TEST(Files, RenameOverReplacesAFileButNotAReadOnlyOneOrAFolder) {
  TempFolder dir;
  WriteFile(dir / "a", "a");
  WriteFile(dir / "b", "b");
  EXPECT_TRUE(RenameFileOver(dir / "a", dir / "b"));
  EXPECT_EQ(ReadFile(dir / "b"), "a");
  EXPECT_FALSE(FileExists(dir / "a"));
  // A missing target is no obstacle: the file just moves.
  EXPECT_TRUE(RenameFileOver(dir / "b", dir / "c"));
  EXPECT_EQ(ReadFile(dir / "c"), "a");

  WriteFile(dir / "d", "d");
  ASSERT_TRUE(SetFileReadOnly(dir / "d"));
  EXPECT_FALSE(RenameFileOver(dir / "c", dir / "d"));
  ASSERT_TRUE(CreateFolders(dir / "e"));
  EXPECT_FALSE(RenameFileOver(dir / "c", dir / "e"));
  EXPECT_FALSE(RenameFileOver(dir / "missing", dir / "c"));
  // None of the three refusals changed the source, the read-only target or the folder.
  EXPECT_EQ(ReadFile(dir / "c"), "a");
  EXPECT_EQ(ReadFile(dir / "d"), "d");
  EXPECT_TRUE(FolderExists(dir / "e"));
}

TEST(Files, ReplaceContentLeavesNoTemporaryFilesAndRespectsReadOnly) {
  TempFolder dir;
  ASSERT_TRUE(ReplaceFileContent(dir / "f", "one"));
  ASSERT_TRUE(ReplaceFileContent(dir / "f", "two"));
  EXPECT_EQ(ReadFile(dir / "f"), "two");
  ASSERT_TRUE(SetFileReadOnly(dir / "f"));
  EXPECT_FALSE(ReplaceFileContent(dir / "f", "three"));
  EXPECT_EQ(ReadFile(dir / "f"), "two");
  // A missing folder fails instead of creating it.
  EXPECT_FALSE(ReplaceFileContent(dir / "no-such-folder/f", "x"));
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++entries;
  // Only f remains, so neither the successes nor the refusals left a replacement file behind.
  EXPECT_EQ(entries, 1);
}

// A replacement's name carries its target's name and its writer's process id, so that a leftover
// can be told from the player's own files and from one still being written.
TEST(Files, ReplacementNamesTellTheirTargetAndWriter) {
  // The cases below show the shape: target name, ".!~", writer id, ".", counter. The writer is
  // parsed back only when both numbers are all digits, nothing follows, and the id fits an int64.
  const std::string path = NewReplacementPath("data\\a.dat");
  EXPECT_NE(path, NewReplacementPath("data\\a.dat")) << "unique within the process";
  ASSERT_TRUE(path.starts_with("data\\a.dat.!~"));
  EXPECT_EQ(ReplacementWriter(FileNameOf(path), "a.dat"), OwnProcessId());
  struct Case {
    const char* name;
    const char* target;
    std::optional<int64_t> writer;
  };
  const Case cases[] = {
      {"a.dat.!~123.4", "a.dat", 123},
      {"a.dat.!~123.4", "b.dat", std::nullopt},
      {"a.dat.!~123.4", "a.da", std::nullopt},
      {"a.dat.!~123", "a.dat", std::nullopt},
      {"a.dat.!~123.", "a.dat", std::nullopt},
      {"a.dat.!~.4", "a.dat", std::nullopt},
      {"a.dat.!~12x.4", "a.dat", std::nullopt},
      {"a.dat.~123.4", "a.dat", std::nullopt},  // the player's, not ours
      {"a.dat.!~123.4.bak", "a.dat", std::nullopt},
      {"a.dat", "a.dat", std::nullopt},
      {"a.dat.!~99999999999999999999.1", "a.dat", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplacementWriter(c.name, c.target), c.writer) << c.name << " of " << c.target;
}

TEST(Files, ReplacingContentPassesOverANameLeftByAnEndedProcessOfTheSameId) {
  TempFolder dir;
  // The next names this process will take, already there.
  const std::string next = NewReplacementPath(NativePath(dir / "f"));
  // Cuts the name after its last ".", keeping the prefix up to and including that dot.
  const std::string prefix = next.substr(0, next.rfind('.') + 1);
  // NewReplacementPath has used the counter just read, so the following five are pre-made. If next
  // ends in ".7", the files ".8" to ".12" stand in the way, and ReplaceFileContent must pass over
  // them.
  const int following = std::stoi(next.substr(next.rfind('.') + 1)) + 1;
  for (int i = following; i < following + 5; ++i) WriteFile(prefix + std::to_string(i), "left");
  ASSERT_TRUE(ReplaceFileContent(dir / "f", "new"));
  EXPECT_EQ(ReadFile(dir / "f"), "new");
}

TEST(Files, FileNamesInListsFilesButNotFolders) {
  TempFolder dir;
  WriteFile(dir / "a.txt", "a");
  WriteFile(dir / "\xe8\xb5\x84\xe6\xba\x90.pak", "b");  // UTF-8 on disk, code page 936 in the program
  std::filesystem::create_directory(dir / "folder");
  std::vector<std::string> names = FileNamesIn(dir.Path());
  std::sort(names.begin(), names.end());
  // The UTF-8 name on disk comes back in code page 936, and the folder is left out.
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "\xd7\xca\xd4\xb4.pak"}));
  // A missing folder gives an empty list, not a failure value.
  EXPECT_TRUE(FileNamesIn(dir / "missing/").empty());
}

TEST(Files, ReadWholeFileHonoursItsLimit) {
  TempFolder dir;
  WriteFile(dir / "f", "12345");
  EXPECT_EQ(ReadWholeFile(dir / "f", 5), "12345");
  // The limit is inclusive: a 5-byte file reads at limit 5, but at limit 4 gives nothing rather
  // than a cut-off read.
  EXPECT_FALSE(ReadWholeFile(dir / "f", 4).has_value());
  EXPECT_FALSE(ReadWholeFile(dir / "missing", 5).has_value());
  // A folder gives nothing, as a missing file does.
  EXPECT_FALSE(ReadWholeFile(dir.Path(), 5).has_value());
}

}  // namespace
}  // namespace corvane
