/*
 * Tests the pool that hands out byte ranges of a download and keeps its resume file. Each test
 * builds a TDownLoadChunk and starts it either fresh, cut from a file size, or from the "Chunks"
 * entries of an existing resume file. It then drains, adds, records, closes, abandons or discards
 * the pool, and checks the ranges handed out or what the disk holds afterwards. Resume files are
 * read back through ResumeChunks and ResumeFileSize, so the checks see the file as a later run
 * would.
 */
#include "net/http/download_chunk.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/http/download_fixture.h"
#include "platform/fs.h"
#include "platform/ini_profile.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::ReadFile;
using test::ResumeChunks;
using test::TempFolder;
using test::WriteFile;

// Calls TakeRange until it returns no value, so the vector holds every range in the order the pool
// gave them out.
std::vector<TDownloadRange> TakeAll(TDownLoadChunk& pool) {
  std::vector<TDownloadRange> taken;
  while (const std::optional<TDownloadRange> range = pool.TakeRange()) taken.push_back(*range);
  return taken;
}

TEST(DownLoadChunk, SplitsAFileIntoPiecesHandedOutLowestFirst) {
  struct Case {
    const char* label;
    int64_t size;
    int minimum;
    std::vector<TDownloadRange> taken;
  };
  // The first range ends on the half point itself: 1048576 / 2 = 524288 is its last byte, so it
  // holds 524289 bytes and the second holds 524287.
  const std::vector<Case> cases = {
      {"1 MiB stops at two", 1048576, 10, {{0, 524288}, {524289, 1048575}}},
      {"600 KiB", 614400, 10, {{0, 307200}, {307201, 614399}}},
      {"one connection keeps one range", 10485760, 1, {{0, 10485759}}},
      {"too small to split", 500000, 10, {{0, 499999}}},
  };
  for (const Case& c : cases) {
    TDownLoadChunk pool;
    // An empty resume path keeps the pool off the disk, so only the split is under test.
    pool.StartFresh("", c.minimum, c.size);
    EXPECT_EQ(TakeAll(pool), c.taken) << c.label;
  }
}

TEST(DownLoadChunk, ATakeOverLeavesTheOwnerWholeBlocksAndTheTakerAtLeastTheSmallestPiece) {
  constexpr int64_t kStep = 1000000;
  constexpr int64_t kSmallest = TDownLoadChunk::kSmallestHalf;
  struct Case {
    const char* label;
    int64_t from;
    int64_t last;
    std::optional<int64_t> point;
  };
  // TakeOverPoint counts whole steps from "from". Five blocks starting at 500 put the middle at
  // 500 + 2.5 blocks, and the point lands at 500 + 3 blocks, so the taker gets two. A taker is
  // never left with fewer than kSmallest bytes, and a single block is never split.
  const std::vector<Case> cases = {
      {"four blocks: two each", 0, 4 * kStep - 1, 2 * kStep},
      {"the middle rounds to the nearer block end", 500, 500 + 5 * kStep - 1, 500 + 3 * kStep},
      {"one block and the smallest piece", 7, 7 + kStep + kSmallest - 1, 7 + kStep},
      {"one byte short of that", 7, 7 + kStep + kSmallest - 2, std::nullopt},
      {"exactly one block left", 3 * kStep, 4 * kStep - 1, std::nullopt},
      {"nothing left", 10, 9, std::nullopt},
      {"passed beyond the end", 20, 9, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TakeOverPoint(c.from, c.last, kStep), c.point) << c.label;
  }
}

// 10485760 / 16 = 655360, so every range must be that size within two bytes, with the ranges
// following one another without a gap and ending on the file's last byte.
TEST(DownLoadChunk, CutsTenMiBForFiveConnectionsIntoSixteenAscendingRanges) {
  TDownLoadChunk pool;
  pool.StartFresh("", 10, 10485760);
  const std::vector<TDownloadRange> taken = TakeAll(pool);
  ASSERT_EQ(taken.size(), 16u);
  int64_t next = 0;
  for (const TDownloadRange& range : taken) {
    EXPECT_EQ(range.First, next);
    EXPECT_GE(range.Size(), 655358);
    EXPECT_LE(range.Size(), 655362);
    next = range.Last + 1;
  }
  EXPECT_EQ(next, 10485760);
}

// The keys count in hexadecimal, so Chunk00A follows Chunk009. An empty entry or a missing key
// ends reading, while a bad entry is only skipped. Ranges() lists the entries read in reverse
// order, and Remaining() sums their inclusive sizes: 1000-1999 and 5000-5999 give 2000.
TEST(DownLoadChunk, ReadsTheMissingRangesBackAndSkipsWhatItCannotTrust) {
  struct Case {
    const char* label;
    std::string chunks;
    std::vector<TDownloadRange> ranges;
    int64_t remaining;
  };
  const std::vector<Case> cases = {
      {"two entries", "Chunk000=1000-1999\nChunk001=5000-5999\n", {{5000, 5999}, {1000, 1999}}, 2000},
      {"entry without first byte skipped", "Chunk000=-5\nChunk001=10-19\n", {{10, 19}}, 10},
      {"reading stops at an empty entry", "Chunk000=0-9\nChunk001=\nChunk002=20-29\n", {{0, 9}}, 10},
      {"reading stops at a missing index", "Chunk000=0-9\nChunk002=20-29\n", {{0, 9}}, 10},
      {"blank separator", "Chunk000=100 199\n", {{100, 199}}, 100},
      {"last before first skipped", "Chunk000=500-100\nChunk001=0-0\n", {{0, 0}}, 1},
      {"beyond the file skipped", "Chunk000=9990-10000\nChunk001=0-9\n", {{0, 9}}, 10},
      {"overlap skipped", "Chunk000=0-99\nChunk001=50-149\nChunk002=100-199\n", {{100, 199}, {0, 99}}, 200},
      {"not numbers skipped", "Chunk000=x-9\nChunk001=99999999999999999999-1\nChunk002=7-8\n", {{7, 8}}, 2},
      {"hexadecimal keys", "Chunk000=0-0\nChunk001=1-1\nChunk002=2-2\nChunk003=3-3\nChunk004=4-4\nChunk005=5-5\n"
                           "Chunk006=6-6\nChunk007=7-7\nChunk008=8-8\nChunk009=9-9\nChunk00A=10-10\n", {}, 11},
  };
  for (const Case& c : cases) {
    const TempFolder dir;
    // The head declares the same FileSize that StartFromFile is given, so any entry reaching byte
    // 10000 or past it falls outside the file.
    WriteFile(dir / "a.bin.!dl", "[Setup]\nFileSize=10000\n[Chunks]\n" + c.chunks);
    TDownLoadChunk pool;
    pool.StartFromFile(dir / "a.bin.!dl", 1, 10000);
    EXPECT_EQ(pool.Remaining(), c.remaining) << c.label;
    // Cases with no listed ranges check only the remaining byte count.
    if (!c.ranges.empty()) {
      EXPECT_EQ(pool.Ranges(), c.ranges) << c.label;
    }
    pool.Discard();
  }
}

// Destroying a pool that still holds ranges rewrites the resume file from the pool, not from the
// entries that were in it before. The range added last is the last entry, and the FileSize line is
// kept.
TEST(DownLoadChunk, ClosingRecordsTheMissingRangesOrDeletesTheResumeFile) {
  const TempFolder dir;
  const std::string resume_file = dir / "a.bin.!dl";
  WriteFile(resume_file, "[Setup]\nFileSize=3000000\n[Chunks]\nChunk000=1-2\nChunk001=3-4\nChunk002=5-6\n");
  {
    TDownLoadChunk pool;
    pool.StartFresh(resume_file, 4, 3000000);
    // A range handed out is no longer missing, so the record leaves it out.
    pool.TakeRange();
    pool.AddRange(7, 9);
  }
  const std::vector<TDownloadRange> saved = ResumeChunks(resume_file);
  ASSERT_EQ(saved.size(), 4u);
  EXPECT_EQ(saved.back(), (TDownloadRange{7, 9}));
  EXPECT_NE(ReadFile(resume_file).find("FileSize=3000000"), std::string::npos);
  EXPECT_EQ(ResumeFileSize(resume_file), 3000000);
  {
    TDownLoadChunk pool;
    pool.StartFromFile(resume_file, 1, 3000000);
    // Draining every range and then destroying the pool deletes the resume file.
    while (pool.TakeRange()) {
    }
  }
  EXPECT_FALSE(FileExists(resume_file));
}

// The record made while a download goes on lists what it is told, beyond 4 GiB too, and reads
// back as such; after a failed write it stays only when it was made.
TEST(DownLoadChunk, RecordsMissingRangesWhileTheDownloadGoesOn) {
  // 6 GiB, so offsets and sizes need more than 32 bits and must survive the write and the read
  // back.
  const int64_t size = int64_t{6} << 30;
  const std::vector<TDownloadRange> missing = {{(int64_t{1} << 32) + 7, (int64_t{1} << 32) + 900000},
                                               {int64_t{5} << 30, size - 1}};
  const TempFolder dir;
  const std::string resume_file = dir / "a.bin.!dl";
  WriteFile(resume_file, "[Setup]\nFileSize=" + std::to_string(size) + "\n");
  {
    TDownLoadChunk pool;
    pool.StartFresh(resume_file, 10, size);
    pool.Record(missing);
    EXPECT_EQ(ResumeChunks(resume_file), missing);
    EXPECT_EQ(ResumeFileSize(resume_file), size);
    // Record writes through a ".!new" file that must not be left behind once the record is
    // written.
    EXPECT_FALSE(FileExists(resume_file + ".!new"));
    // Abandon returns true when the resume file stays on the disk.
    EXPECT_TRUE(pool.Abandon());
  }
  EXPECT_EQ(ResumeChunks(resume_file), missing);
  TDownLoadChunk again;
  again.StartFromFile(resume_file, 1, size);
  EXPECT_EQ(again.Remaining(), missing[0].Size() + missing[1].Size());
  // A record read back claims only what reached the disk before it was made: it stays.
  EXPECT_TRUE(again.Abandon());
  EXPECT_EQ(ResumeChunks(resume_file), missing);

  // A fresh pool that never recorded anything deletes the existing resume file when abandoned and
  // returns false.
  TDownLoadChunk unrecorded;
  WriteFile(resume_file, "[Setup]\nFileSize=100\n");
  unrecorded.StartFresh(resume_file, 1, 100);
  EXPECT_FALSE(unrecorded.Abandon());
  EXPECT_FALSE(FileExists(resume_file));
}

// A fresh download with no resume file on the disk writes one only when there are missing ranges
// to list: its head comes first, the ranges after it; one written is deleted when none remain.
TEST(DownLoadChunk, WithoutAResumeFileWritesOneOnlyForMissingRanges) {
  // The head uses CRLF line ends, and its URL must survive into any resume file written later.
  const std::string head = "[Setup]\r\nURL=http://h/a.bin\r\nFileSize=3000000\r\n";
  enum class End { kCloseComplete, kCloseMissing, kAbandon, kRecordThenCloseComplete, kRecordThenAbandon };
  struct Case {
    const char* label;
    End end;
    std::vector<TDownloadRange> ranges;  // the resume file's at the end; none: no file
  };
  const Case cases[] = {
      {"complete at once", End::kCloseComplete, {}},
      {"stopped", End::kCloseMissing, {{7, 9}}},
      {"failed before a record", End::kAbandon, {}},
      {"complete after a record", End::kRecordThenCloseComplete, {}},
      {"failed after a record", End::kRecordThenAbandon, {{100, 2999999}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const TempFolder dir;
    const std::string resume_file = dir / "a.bin.!dl";
    {
      TDownLoadChunk pool;
      pool.StartFresh(resume_file, 1, 3000000);
      pool.Describe(head, false);
      pool.TakeRange();
      // Starting, describing and taking a range write nothing; only Record, or ranges still
      // missing at Close, create the file.
      EXPECT_FALSE(FileExists(resume_file));
      if (c.end == End::kRecordThenCloseComplete || c.end == End::kRecordThenAbandon) {
        pool.Record({{100, 2999999}});
        EXPECT_EQ(ResumeChunks(resume_file), (std::vector<TDownloadRange>{{100, 2999999}}));
      }
      if (c.end == End::kCloseMissing) pool.AddRange(7, 9);
      if (c.end == End::kAbandon || c.end == End::kRecordThenAbandon) {
        // Close and Abandon both return whether a resume file is left on the disk.
        EXPECT_EQ(pool.Abandon(), !c.ranges.empty());
      } else {
        EXPECT_EQ(pool.Close(), !c.ranges.empty());
      }
    }
    EXPECT_EQ(FileExists(resume_file), !c.ranges.empty());
    EXPECT_FALSE(FileExists(resume_file + ".!new"));
    if (c.ranges.empty()) continue;
    EXPECT_EQ(ResumeChunks(resume_file), c.ranges);
    EXPECT_EQ(ResumeFileSize(resume_file), 3000000);
    EXPECT_EQ(GetProfileText(resume_file, "Setup", "URL", ""), "http://h/a.bin");
  }
}

// After Discard has deleted the resume file, a later Close must not write it again.
TEST(DownLoadChunk, RecordsNothingAfterClosingOrDiscarding) {
  const TempFolder dir;
  const std::string resume_file = dir / "a.bin.!dl";
  WriteFile(resume_file, "[Setup]\nFileSize=100\n");
  TDownLoadChunk pool;
  pool.StartFresh(resume_file, 1, 100);
  pool.Discard();
  EXPECT_FALSE(FileExists(resume_file));
  pool.Close();
  EXPECT_FALSE(FileExists(resume_file));
}

}  // namespace
}  // namespace corvane
