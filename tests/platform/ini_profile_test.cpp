/*
 * Exercises the path-based profile calls, each of which reads an INI file, edits it and writes it
 * back. GetProfileText returns a key's value or the fallback. WriteProfileText sets one key and
 * creates the file when it is missing. EraseProfileSection drops a section. A refused write leaves
 * the file's bytes untouched, and writes from several threads to one file must all survive.
 */
#include "platform/ini_profile.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/fs.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

TEST(IniProfile, MissingFileOrKeyGivesTheFallback) {
  TempFolder dir;
  EXPECT_EQ(GetProfileText(dir / "missing.ini", "Main", "k", "def"), "def");
  WriteFile(dir / "a.ini", "[Main]\nother=1\n");
  EXPECT_EQ(GetProfileText(dir / "a.ini", "Main", "k", "def"), "def");
  EXPECT_EQ(GetProfileText(dir / "a.ini", "Main", "other", "def"), "1");
}

// The cap counts bytes, so 3000 bytes come back as 2047. A double-byte character whose second byte
// would be byte 2048 is dropped whole, which leaves 2046.
TEST(IniProfile, ValuesAreCutAt2047Characters) {
  TempFolder dir;
  WriteFile(dir / "a.ini", "[Main]\nlong=" + std::string(3000, 'x') + "\n");
  EXPECT_EQ(GetProfileText(dir / "a.ini", "Main", "long", ""), std::string(2047, 'x'));
  // A double-byte character that would straddle the limit is left out whole.
  std::string value(2046, 'x');
  value += "\xD6\xD0";
  WriteFile(dir / "b.ini", "[Main]\nk=" + value + "\n");
  EXPECT_EQ(GetProfileText(dir / "b.ini", "Main", "k", ""), std::string(2046, 'x'));
}

// The first write to a missing file makes it with CRLF ends. Later writes edit in place, match
// names without case, and keep the comment, the other sections and the LF ends.
TEST(IniProfile, WritesCreateTheFileAndKeepOtherLines) {
  TempFolder dir;
  const std::string path = dir / "gameclient.ini";
  ASSERT_TRUE(WriteProfileText(path, "Main", "lastserver", "7"));
  EXPECT_EQ(ReadFile(path), "[Main]\r\nlastserver=7\r\n");
  WriteFile(path, "; written by the game\n[Game]\nwidth=1024\n[Main]\nVoice=1\n");
  ASSERT_TRUE(WriteProfileText(path, "main", "VOICE", "0"));
  ASSERT_TRUE(WriteProfileText(path, "Main", "UpdateNow", "2"));
  EXPECT_EQ(ReadFile(path), "; written by the game\n[Game]\nwidth=1024\n[Main]\nVoice=0\nUpdateNow=2\n");
  EXPECT_EQ(GetProfileText(path, "MAIN", "updatenow", ""), "2");
}

TEST(IniProfile, RefusedWritesLeaveTheFileAsItWas) {
  TempFolder dir;
  const std::string path = dir / "locked.ini";
  WriteFile(path, "[Main]\nk=1\n");
  ASSERT_TRUE(SetFileReadOnly(path));
  EXPECT_FALSE(WriteProfileText(path, "Main", "k", "2"));
  EXPECT_FALSE(EraseProfileSection(path, "Main"));
  EXPECT_EQ(ReadFile(path), "[Main]\nk=1\n");
  EXPECT_FALSE(WriteProfileText(dir / "no-folder/x.ini", "Main", "k", "1"));
}

// Erasing a section of a file that does not exist counts as success, and the file is not created.
TEST(IniProfile, EraseSectionOfAResumeFile) {
  TempFolder dir;
  const std::string path = dir / "file.bin.!dl";
  ASSERT_TRUE(WriteProfileText(path, "Setup", "FileSize", "100"));
  ASSERT_TRUE(WriteProfileText(path, "Chunks", "Chunk000", "0-49"));
  ASSERT_TRUE(EraseProfileSection(path, "Chunks"));
  EXPECT_EQ(GetProfileText(path, "Chunks", "Chunk000", "none"), "none");
  EXPECT_EQ(GetProfileText(path, "Setup", "FileSize", ""), "100");
  EXPECT_TRUE(EraseProfileSection(dir / "missing.ini", "Chunks"));
  EXPECT_FALSE(FileExists(dir / "missing.ini"));
}

// Four threads each add ten keys to one file. All forty keys must be readable afterwards, so no
// read-edit-write of the file may overlap another and drop keys it wrote.
TEST(IniProfile, ConcurrentWritersOfOneFileLoseNothing) {
  TempFolder dir;
  const std::string path = dir / "shared.ini";
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        WriteProfileText(path, "Main", "key" + std::to_string(t) + "_" + std::to_string(i), std::to_string(i));
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(GetProfileText(path, "Main", "key" + std::to_string(t) + "_" + std::to_string(i), ""),
                std::to_string(i));
    }
  }
}

}  // namespace
}  // namespace corvane
