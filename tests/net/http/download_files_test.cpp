/*
 * Tests the file helpers used around a download: taking a file name from a URL and checking it,
 * inflating a compressed body into the target under a byte limit, and moving the temporary file
 * over a read-only target with retries and a stop check. It also covers stamping a file with a
 * server's HTTP date and removing a download's leftover files. Each test works in its own
 * TempFolder and checks the files through ReadFile, FileExists and FileLastWriteTime.
 */
#include "net/http/download_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/http/download_fixture.h"
#include "platform/fs.h"
#include "support/deflate_bytes.h"
#include "support/scoped_time_zone.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

TEST(DownloadFiles, TakesTheFileNameFromTheUrl) {
  struct Case {
    const char* url;
    const char* name;
  };
  // The name is the text after the last '/' or '\\'. A '?' query is dropped in one case and taken
  // as the name in another, depending on where an '&' stands. A trailing separator, or none at
  // all, gives an empty name.
  const std::vector<Case> cases = {
      {"http://h/patch/a.pak", "a.pak"},
      {"http://h/patch\\b.pak", "b.pak"},
      {"http://h/get.php?file=a.pak", "get.php"},
      {"http://h/x&y?c.pak", "c.pak"},
      {"http://h/&y?c.pak", "&y"},
      {"http://h/dir/", ""},
      {"no separator", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FileNameFromUrl(c.url), c.name) << c.url;
  // Empty, "." and ".." are refused because they name no file, but a longer name that merely
  // starts with dots is accepted.
  EXPECT_FALSE(IsUsableFileName(""));
  EXPECT_FALSE(IsUsableFileName("."));
  EXPECT_FALSE(IsUsableFileName(".."));
  EXPECT_TRUE(IsUsableFileName("..a"));
}

TEST(DownloadFiles, InflatesEveryWrappingAndRefusesADamagedStream) {
  // Random bytes followed by a run of one byte, so the stream holds both stored-like and
  // well-compressed parts.
  const std::string content = test::RandomBytes(700000) + std::string(300000, 'z');
  struct Case {
    const char* label;
    std::string compressed;
    int window_bits;
    int64_t limit;
    bool inflated;
  };
  const std::string gzip = test::GzipBytes(content);
  const int64_t size = static_cast<int64_t>(content.size());
  // A bomb: 64 MiB of zeros in about 64 KiB.
  const std::string bomb = test::GzipBytes(std::string(64 << 20, '\0'));
  // With zlib's window bits, 47 (32 + 15) detects a gzip or zlib header on its own, and -15 reads
  // raw deflate with no header.
  const std::vector<Case> cases = {
      {"gzip", gzip, 47, size, true},
      {"zlib", test::ZlibBytes(content), 47, size, true},
      {"raw deflate", test::RawDeflateBytes(content), -15, size, true},
      {"cut short", gzip.substr(0, gzip.size() / 2), 47, size, false},
      {"not compressed", content, 47, size, false},
      {"one byte more than the limit", gzip, 47, size - 1, false},
      {"a bomb", bomb, 47, size, false},
  };
  for (const Case& c : cases) {
    const TempFolder dir;
    WriteFile(dir / "a.!tmp", c.compressed);
    // The target already holds old content, so each case shows what a failed inflate leaves in its
    // place.
    WriteFile(dir / "a", "old content");
    std::string error_text;
    // The stop check always answers false here, so only the data and the limit decide the outcome.
    const bool inflated = InflateFileInto(dir / "a.!tmp", dir / "a", c.window_bits, c.limit, [] { return false; }, error_text);
    EXPECT_EQ(inflated, c.inflated) << c.label;
    // Never more than the limit on the disk.
    EXPECT_LE(static_cast<int64_t>(ReadFile(dir / "a").size()), c.limit) << c.label;
    if (c.inflated) {
      EXPECT_EQ(ReadFile(dir / "a"), content) << c.label;
    } else {
      // Every refusal must explain itself in error_text.
      EXPECT_NE(error_text, "") << c.label;
    }
  }
}

TEST(DownloadFiles, ReplacesAReadOnlyTargetAndDatesIt) {
  const TempFolder dir;
  WriteFile(dir / "a.!tmp", "new");
  WriteFile(dir / "a", "old");
  ASSERT_TRUE(SetFileReadOnly(dir / "a"));
  ASSERT_TRUE(MoveFileIntoPlace(dir / "a.!tmp", dir / "a", 3, 1, [] { return false; }));
  EXPECT_EQ(ReadFile(dir / "a"), "new");
  EXPECT_FALSE(FileExists(dir / "a.!tmp"));
  // Stamping happens at UTC+8, so the stamp must come out as the UTC instant of the HTTP date and
  // not as local time.
  const test::ScopedTimeZone china("CST-8");
  ASSERT_TRUE(StampFileWithHttpDate(dir / "a", test::kLastModified));
  // 2015-10-21 07:28:00 UTC
  EXPECT_EQ(FileLastWriteTime(dir / "a"), FileTimeFromUnix(1445412480));
  // A move that cannot happen leaves the installed file as it was.
  WriteFile(dir / "b", "installed");
  EXPECT_FALSE(MoveFileIntoPlace(dir / "missing", dir / "b", 2, 1, [] { return false; }));
  EXPECT_EQ(ReadFile(dir / "b"), "installed");
  // A stop ends the retries at once: a hundred of them would take ten seconds.
  int asked = 0;
  // The stop check answers false once and then true, so exactly two questions show that the
  // retries ended at the second.
  EXPECT_FALSE(MoveFileIntoPlace(dir / "missing", dir / "b", 100, 100, [&] { return ++asked > 1; }));
  EXPECT_EQ(asked, 2);
  // A stop that came before the move still lets it try once: the file passed its check.
  WriteFile(dir / "a.!tmp", "newer");
  // Even with the stop check already true, one move is attempted and succeeds.
  EXPECT_TRUE(MoveFileIntoPlace(dir / "a.!tmp", dir / "a", 100, 100, [] { return true; }));
  EXPECT_EQ(ReadFile(dir / "a"), "newer");
}

// Whatever a killed download left beside a file: the leftovers nobody can use go, a resumable pair
// stays until the file needs no download any more.
TEST(DownloadFiles, RemovesTheDownloadersLeftoversAndOnlyThose) {
  struct Case {
    const char* label;
    std::vector<std::string> present;
    std::vector<std::string> after_stale;  // after RemoveStaleDownloadFiles
  };
  const std::vector<Case> cases = {
      {"resumable pair", {"a.bin.!tmp", "a.bin.!dl"}, {"a.bin.!tmp", "a.bin.!dl"}},
      {"pair and leftovers", {"a.bin.!tmp", "a.bin.!dl", "a.bin.!dl.!new", "a.bin.!inf"}, {"a.bin.!tmp", "a.bin.!dl"}},
      {"partial file alone", {"a.bin.!tmp"}, {}},
      {"record alone", {"a.bin.!dl"}, {}},
      {"inflated body", {"a.bin.!inf"}, {}},
  };
  // Another base name, a longer extension and a shorter base must all survive both removals.
  const std::vector<std::string> others = {"a.bin", "b.bin.!tmp", "a.bin.!tmpx", "a.bi.!dl"};
  for (const Case& c : cases) {
    const TempFolder dir;
    for (const std::string& name : c.present) WriteFile(dir / name, "x");
    for (const std::string& name : others) WriteFile(dir / name, "x");
    // One file in each case is read-only, so removal must work on read-only files too.
    ASSERT_TRUE(SetFileReadOnly(dir / c.present.back()));
    RemoveStaleDownloadFiles(dir / "a.bin");
    for (const std::string& name : c.present) {
      const bool kept = std::find(c.after_stale.begin(), c.after_stale.end(), name) != c.after_stale.end();
      EXPECT_EQ(FileExists(dir / name), kept) << c.label << ": " << name;
    }
    // Unlike the stale removal, RemoveDownloadFiles also deletes the resumable pair.
    RemoveDownloadFiles(dir / "a.bin");
    for (const std::string& name : c.present) EXPECT_FALSE(FileExists(dir / name)) << c.label << ": " << name;
    for (const std::string& name : others) EXPECT_TRUE(FileExists(dir / name)) << c.label << ": " << name;
  }
}

TEST(DownloadFiles, AnAnswerWithoutADateLeavesTheFileItsWriteTime) {
  const TempFolder dir;
  WriteFile(dir / "a", "new");
  ASSERT_TRUE(SetFileLastWriteTime(dir / "a", FileTimeFromUnix(1600000000)));
  // An empty date stamps nothing, returns false and leaves the write time set before untouched.
  EXPECT_FALSE(StampFileWithHttpDate(dir / "a", ""));
  EXPECT_EQ(FileLastWriteTime(dir / "a"), FileTimeFromUnix(1600000000));
}

}  // namespace
}  // namespace corvane
