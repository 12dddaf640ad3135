#include "net/http/download_files.h"

#include <gtest/gtest.h>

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
  EXPECT_FALSE(IsUsableFileName(""));
  EXPECT_FALSE(IsUsableFileName("."));
  EXPECT_FALSE(IsUsableFileName(".."));
  EXPECT_TRUE(IsUsableFileName("..a"));
}

TEST(DownloadFiles, InflatesEveryWrappingAndRefusesADamagedStream) {
  const std::string content = test::FileContent(700000) + std::string(300000, 'z');
  struct Case {
    const char* label;
    std::string compressed;
    int window_bits;
    bool inflated;
  };
  const std::string gzip = test::GzipBytes(content);
  const std::vector<Case> cases = {
      {"gzip", gzip, 47, true},
      {"zlib", test::ZlibBytes(content), 47, true},
      {"raw deflate", test::RawDeflateBytes(content), -15, true},
      {"cut short", gzip.substr(0, gzip.size() / 2), 47, false},
      {"not compressed", content, 47, false},
  };
  for (const Case& c : cases) {
    const TempFolder dir;
    WriteFile(dir / "a.!tmp", c.compressed);
    WriteFile(dir / "a", "old content");
    std::string error_text;
    EXPECT_EQ(InflateFileInto(dir / "a.!tmp", dir / "a", c.window_bits, error_text), c.inflated) << c.label;
    if (c.inflated) {
      EXPECT_EQ(ReadFile(dir / "a"), content) << c.label;
    } else {
      EXPECT_NE(error_text, "") << c.label;
    }
  }
}

TEST(DownloadFiles, ReplacesAReadOnlyTargetAndDatesIt) {
  const TempFolder dir;
  WriteFile(dir / "a.!tmp", "new");
  WriteFile(dir / "a", "old");
  ASSERT_TRUE(SetFileReadOnly(dir / "a"));
  ASSERT_TRUE(MoveFileIntoPlace(dir / "a.!tmp", dir / "a", 3, 1));
  EXPECT_EQ(ReadFile(dir / "a"), "new");
  EXPECT_FALSE(FileExists(dir / "a.!tmp"));
  const test::ScopedTimeZone china("CST-8");
  ASSERT_TRUE(StampFileWithHttpDate(dir / "a", test::kLastModified));
  // 2015-10-21 07:28:00 UTC
  EXPECT_EQ(FileLastWriteTime(dir / "a"), FileTimeFromUnix(1445412480));
  EXPECT_FALSE(MoveFileIntoPlace(dir / "missing", dir / "b", 2, 1));
}

TEST(DownloadFiles, AnAnswerWithoutADateLeavesTheFileItsWriteTime) {
  const TempFolder dir;
  WriteFile(dir / "a", "new");
  ASSERT_TRUE(SetFileLastWriteTime(dir / "a", FileTimeFromUnix(1600000000)));
  EXPECT_FALSE(StampFileWithHttpDate(dir / "a", ""));
  EXPECT_EQ(FileLastWriteTime(dir / "a"), FileTimeFromUnix(1600000000));
}

}  // namespace
}  // namespace corvane
