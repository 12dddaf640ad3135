/*
 * Tests ZipReader against archives assembled byte by byte, mostly by BuildArchive from RawEntry
 * descriptions whose fields can be set wrong on purpose, so each ZipEntryResult can be provoked.
 * The fixture writes the archive bytes to a.zip in a temporary folder and extracts into out_ below
 * it. TreeBelow then compares the whole resulting tree, so leftover or misplaced files are caught
 * as well as wrong content. The last test writes headers by hand with Put and serves a file over 4
 * GiB from SparseSource, so the ZIP64 paths run without disk use.
 */
#include "zip/zip_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <utility>
#include <tuple>
#include <vector>

#include "platform/fs.h"
#include "support/temp_folder.h"
#include "zip/archive_builder.h"
#include "zip/zip_test_files.h"

namespace corvane {
namespace {

using test::BuildArchive;
using test::RawEntry;
using test::ReadFile;
using test::TempFolder;
using test::TreeBelow;
using test::WriteFile;

// Bit 11 of the general-purpose flags, the ZIP UTF-8 name flag. Entries built without it have
// their names read as kChineseGbk-style bytes, as the name-encoding test shows.
constexpr uint16_t kUtf8 = 0x0800;
const std::string kChineseGbk = "\xD6\xD0\xCE\xC4";
const std::string kChineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";

class ZipReaderTest : public ::testing::Test {
protected:
  // Opens the archive bytes from a file of the temporary folder.
  std::unique_ptr<ZipReader> OpenArchive(const std::string& bytes) {
    WriteFile(temp_ / "a.zip", bytes);
    return ZipReader::Open(temp_ / "a.zip");
  }
  // Returns -1 when the archive does not open, which cannot be confused with 0 entries extracted.
  int32_t Extract(const std::string& bytes, ZipFolders folders, const ZipReports& reports = {}) {
    const auto reader = OpenArchive(bytes);
    if (!reader) return -1;
    return reader->ExtractAll(out_, folders, reports);
  }

  TempFolder temp_;
  // Ends with "/" so that entry names can be appended to it directly.
  const std::string out_ = temp_ / "out/";
};

TEST_F(ZipReaderTest, ExtractsStoredAndDeflatedEntries) {
  const std::vector<RawEntry> entries = {
      {.name = "stored.txt", .content = "stored content"},
      {.name = "deflated.txt", .content = test::TextBytes(200000), .method = 8},
      {.name = "noise.bin", .content = test::NoisyBytes(150000, 7), .method = 8},
      {.name = "empty_stored", .content = ""},
      {.name = "empty_deflated", .content = "", .method = 8},
  };
  // Each archive is built once without and once with the builder's ZIP64 records, and both must
  // give the same sizes and content.
  for (bool zip64 : {false, true}) {
    const auto reader = OpenArchive(BuildArchive(entries, zip64));
    ASSERT_TRUE(reader) << zip64;
    ASSERT_EQ(reader->Entries().size(), entries.size());
    // All 5 count, including the two empty entries. An empty deflated entry must still produce an
    // empty file.
    EXPECT_EQ(reader->ExtractAll(out_, ZipFolders::kRecreate, {}), 5) << zip64;
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(reader->Entries()[i].uncompressed_size, entries[i].content.size()) << zip64;
      EXPECT_EQ(ReadFile(out_ + entries[i].name), entries[i].content) << entries[i].name << " " << zip64;
    }
    EXPECT_EQ(reader->ArchiveSize(), std::filesystem::file_size(temp_ / "a.zip"));
  }
}

TEST_F(ZipReaderTest, DamagedEntryLeavesTheOldFileAndIsNotCounted) {
  struct Case {
    const char* what;
    RawEntry entry;
    ZipEntryResult result;
  };
  const std::string content = test::TextBytes(5000);
  // Each case changes one field away from the truth. 4999 and 5001 sit one off the real 5000
  // bytes. header_offset 1 points one byte into the local header. cut_data drops the last 10 bytes
  // of data. flags 1 sets the encryption bit. Method 12 is one the reader must refuse as
  // unsupported.
  const Case cases[] = {
      {"stored, wrong CRC", {.name = "a.txt", .content = content, .crc32 = 1234}, ZipEntryResult::kChecksumMismatch},
      {"deflated, wrong CRC", {.name = "a.txt", .content = content, .method = 8, .crc32 = 1234},
       ZipEntryResult::kChecksumMismatch},
      {"stored, size too small", {.name = "a.txt", .content = content, .declared_size = 4999}, ZipEntryResult::kCorrupt},
      {"deflated, size too small", {.name = "a.txt", .content = content, .method = 8, .declared_size = 4999},
       ZipEntryResult::kCorrupt},
      {"deflated, size too large", {.name = "a.txt", .content = content, .method = 8, .declared_size = 5001},
       ZipEntryResult::kCorrupt},
      {"header offset off by one", {.name = "a.txt", .content = content, .header_offset = 1}, ZipEntryResult::kCorrupt},
      {"deflated, data cut short", {.name = "a.txt", .content = content, .method = 8, .cut_data = 10},
       ZipEntryResult::kTruncated},
      {"encrypted", {.name = "a.txt", .content = content, .flags = 1}, ZipEntryResult::kEncrypted},
      {"method 12", {.name = "a.txt", .content = content, .method = 12}, ZipEntryResult::kUnsupportedMethod},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    // A file with the entry's name already exists. After the failure it must still hold its old
    // content, and the tree check below shows that no partial or work file is left beside it.
    WriteFile(temp / "a.txt", "good old content");
    WriteFile(temp / "a.zip", BuildArchive({c.entry}));
    const auto reader = ZipReader::Open(temp / "a.zip");
    ASSERT_TRUE(reader) << c.what;
    EXPECT_EQ(reader->ExtractEntry(0, temp.Path(), ZipFolders::kRecreate, {}), c.result) << c.what;
    // The damaged entry is not counted, so ExtractAll returns 0. FirstFailure still records which
    // entry failed and why.
    EXPECT_EQ(reader->ExtractAll(temp.Path(), ZipFolders::kRecreate, {}), 0) << c.what;
    ASSERT_TRUE(reader->FirstFailure()) << c.what;
    EXPECT_EQ(reader->FirstFailure()->result, c.result) << c.what;
    EXPECT_EQ(reader->FirstFailure()->entry_name, "a.txt") << c.what;
    EXPECT_EQ(ReadFile(temp / "a.txt"), "good old content") << c.what;
    EXPECT_EQ(TreeBelow(temp.Path()), (std::set<std::string>{"a.txt", "a.zip"})) << c.what;
  }
}

TEST_F(ZipReaderTest, RefusesEntriesThatWouldLandOutsideTheTarget) {
  // The names cover a parent step, absolute paths with either separator, a drive prefix, and
  // climbs that first descend into a folder.
  const std::vector<std::string> escaping = {"../x", "..\\x", "/x", "\\x", "C:\\x", "a/../../x", "a\\..\\..\\x"};
  std::vector<RawEntry> entries;
  for (const std::string& name : escaping) entries.push_back({.name = name, .content = "escaped"});
  entries.push_back({.name = "a/b", .content = "inside"});
  const std::string archive = BuildArchive(entries);
  struct Case {
    ZipFolders folders;
    std::set<std::string> tree;
  };
  // With kRecreate, a/b keeps its folder. With kFlatten, only its last part "b" is kept. Neither
  // tree contains any "x".
  const Case cases[] = {
      {ZipFolders::kRecreate, {"a.zip", "t/", "t/out/", "t/out/a/", "t/out/a/b"}},
      {ZipFolders::kFlatten, {"a.zip", "t/", "t/out/", "t/out/b"}},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    WriteFile(temp / "a.zip", archive);
    const auto reader = ZipReader::Open(temp / "a.zip");
    ASSERT_TRUE(reader);
    for (size_t i = 0; i < escaping.size(); ++i) {
      // Even with kFlatten, where only the last part "x" would be used and would land inside the
      // target, the name is refused. The check is therefore made on the whole stored name.
      EXPECT_EQ(reader->ExtractEntry(i, temp / "t/out", c.folders, {}), ZipEntryResult::kUnsafeName) << escaping[i];
    }
    EXPECT_EQ(reader->ExtractAll(temp / "t/out", c.folders, {}), 1);
    EXPECT_EQ(TreeBelow(temp.Path()), c.tree);
  }
  // Also checks the filesystem root, where the absolute names would have pointed.
  EXPECT_FALSE(std::filesystem::exists("/x") && ReadFile("/x") == "escaped");
}

TEST_F(ZipReaderTest, ReadsNamesAsCodePage936UnlessFlaggedUtf8) {
  const std::string archive = BuildArchive({
      {.name = kChineseGbk + "1.txt", .content = "gbk"},
      {.name = kChineseUtf8 + "2.txt", .content = "utf8", .flags = kUtf8},
  });
  std::vector<std::string> reported;
  ZipReports reports;
  reports.OnEntry = [&](const std::string& name, int32_t, int32_t) {
    reported.push_back(name);
    return ZipEntryAnswer::kExtract;
  };
  EXPECT_EQ(Extract(archive, ZipFolders::kRecreate, reports), 2);
  // OnEntry gets both names as kChineseGbk bytes, including the UTF-8-flagged one, while the files
  // on disk get kChineseUtf8 names.
  EXPECT_EQ(reported, (std::vector<std::string>{kChineseGbk + "1.txt", kChineseGbk + "2.txt"}));
  // Native names on this system are UTF-8.
  EXPECT_EQ(TreeBelow(out_), (std::set<std::string>{kChineseUtf8 + "1.txt", kChineseUtf8 + "2.txt"}));
  EXPECT_EQ(ReadFile(out_ + kChineseUtf8 + "1.txt"), "gbk");
}

TEST_F(ZipReaderTest, SkipAnswerLeavesTheEntryOut) {
  const std::string archive = BuildArchive({
      {.name = "d/a.txt", .content = "a"},
      {.name = "d/b.txt", .content = "b"},
      {.name = "c.txt", .content = "c"},
  });
  std::vector<std::tuple<std::string, int32_t, int32_t>> seen;
  ZipReports reports;
  // position is zero-based and count is the number of entries in the archive. A skipped entry is
  // still reported but is neither written nor counted, so 2 of 3 are extracted.
  reports.OnEntry = [&](const std::string& name, int32_t position, int32_t count) {
    seen.emplace_back(name, position, count);
    return name == "d/b.txt" ? ZipEntryAnswer::kSkip : ZipEntryAnswer::kExtract;
  };
  EXPECT_EQ(Extract(archive, ZipFolders::kFlatten, reports), 2);
  EXPECT_EQ(seen, (std::vector<std::tuple<std::string, int32_t, int32_t>>{
                      {"d/a.txt", 0, 3}, {"d/b.txt", 1, 3}, {"c.txt", 2, 3}}));
  EXPECT_EQ(TreeBelow(out_), (std::set<std::string>{"a.txt", "c.txt"}));
}

TEST_F(ZipReaderTest, FlattensOrRecreatesFolders) {
  // Both "/" and "\\" separate folders. A name ending in "/" is a folder entry: kRecreate makes it
  // even when it is empty, and kFlatten drops it.
  const std::string archive = BuildArchive({
      {.name = "d1/", .content = ""},
      {.name = "d1/a.txt", .content = "a"},
      {.name = "d1\\d2\\b.txt", .content = "b"},
      {.name = "empty/", .content = ""},
  });
  struct Case {
    ZipFolders folders;
    std::set<std::string> tree;
  };
  const Case cases[] = {
      {ZipFolders::kRecreate, {"d1/", "d1/a.txt", "d1/d2/", "d1/d2/b.txt", "empty/"}},
      {ZipFolders::kFlatten, {"a.txt", "b.txt"}},
  };
  for (const Case& c : cases) {
    // Both cases share the fixture's out_, so the first case's tree is removed before the second.
    std::filesystem::remove_all(out_);
    // Folder entries are not files: only the two files count.
    EXPECT_EQ(Extract(archive, c.folders), 2);
    EXPECT_EQ(TreeBelow(out_), c.tree);
  }
}

TEST_F(ZipReaderTest, ReplacesExistingFilesIncludingReadOnlyOnes) {
  std::filesystem::create_directories(out_);
  WriteFile(out_ + "a.txt", "old a");
  WriteFile(out_ + "b.txt", "old b");
  // The read-only b.txt must still be replaced. The folder named c.txt blocks that entry, so only
  // 2 entries count and the folder stays.
  ASSERT_TRUE(SetFileReadOnly(out_ + "b.txt"));
  std::filesystem::create_directories(out_ + "c.txt");
  const std::string archive = BuildArchive({
      {.name = "a.txt", .content = "new a"},
      {.name = "b.txt", .content = "new b", .method = 8},
      {.name = "c.txt", .content = "a folder stands here"},
  });
  EXPECT_EQ(Extract(archive, ZipFolders::kRecreate), 2);
  EXPECT_EQ(ReadFile(out_ + "a.txt"), "new a");
  EXPECT_EQ(ReadFile(out_ + "b.txt"), "new b");
  EXPECT_EQ(TreeBelow(out_), (std::set<std::string>{"a.txt", "b.txt", "c.txt/"}));
}

TEST_F(ZipReaderTest, ReportsEntryAndArchivePercentages) {
  // The expected percentages are based on uncompressed sizes: 1 MiB of noise, 1 MiB to be skipped,
  // 5 bytes, and 0 bytes.
  const std::string archive = BuildArchive({
      {.name = "big.bin", .content = test::NoisyBytes(1 << 20, 3), .method = 8},
      {.name = "skipped.txt", .content = test::TextBytes(1 << 20)},
      {.name = "small.txt", .content = "small"},
      {.name = "empty.txt", .content = ""},
  });
  std::vector<std::vector<int32_t>> per_entry;
  std::vector<int32_t> whole;
  ZipReports reports;
  reports.OnEntry = [&](const std::string& name, int32_t, int32_t) {
    per_entry.emplace_back();
    return name == "skipped.txt" ? ZipEntryAnswer::kSkip : ZipEntryAnswer::kExtract;
  };
  reports.OnEntryProgress = [&](int32_t percent) { per_entry.back().push_back(percent); };
  reports.OnArchiveProgress = [&](int32_t percent) { whole.push_back(percent); };
  EXPECT_EQ(Extract(archive, ZipFolders::kRecreate, reports), 3);

  ASSERT_EQ(per_entry.size(), 4u);
  const std::vector<int32_t>& big = per_entry[0];
  ASSERT_GT(big.size(), 4u);  // 1 MiB passes in several pieces
  EXPECT_EQ(big.front(), 0);
  EXPECT_EQ(big.back(), 100);
  // Sorted with no two equal neighbours means strictly rising, so no percentage is reported twice.
  EXPECT_TRUE(std::is_sorted(big.begin(), big.end()) && std::adjacent_find(big.begin(), big.end()) == big.end());
  EXPECT_TRUE(per_entry[1].empty());
  // The 5-byte entry reports only its start and end. The empty entry reports 100 alone, with no 0
  // before it.
  EXPECT_EQ(per_entry[2], (std::vector<int32_t>{0, 100}));
  EXPECT_EQ(per_entry[3], (std::vector<int32_t>{100}));

  // The big entry is just under half the content; the skipped one counts as passed at once.
  ASSERT_FALSE(whole.empty());
  EXPECT_EQ(whole.front(), 0);
  EXPECT_EQ(whole.back(), 100);
  EXPECT_TRUE(std::is_sorted(whole.begin(), whole.end()) && std::adjacent_find(whole.begin(), whole.end()) == whole.end());
  // The total is 2097157 bytes. After the big entry, 1048576/2097157 is about 49.9999%, and the
  // test expects 49. After the skipped megabyte, 2097152/2097157 is about 99.9998%, and the test
  // expects 99. Both values are whole percentages rounded down, and nothing between them is
  // reported because the skip passes at once.
  EXPECT_NE(std::find(whole.begin(), whole.end(), 49), whole.end());
  EXPECT_NE(std::find(whole.begin(), whole.end(), 99), whole.end());
  EXPECT_EQ(std::find_if(whole.begin(), whole.end(), [](int32_t p) { return p > 49 && p < 99; }), whole.end());
}

TEST_F(ZipReaderTest, EntriesSharingTheirBytesAreExtractedOnce) {
  // The second directory entry points at the first entry's local header: a classic way to make
  // a small archive unpack to far more than its size.
  const std::string content = test::TextBytes(4000);
  // header_offset 0 makes b.txt's directory entry point at a.txt's local header. Only one of the
  // two is extracted and one file results.
  const std::string archive = BuildArchive({
      {.name = "a.txt", .content = content, .method = 8},
      {.name = "b.txt", .content = content, .method = 8, .header_offset = 0},
  });
  EXPECT_EQ(Extract(archive, ZipFolders::kRecreate), 1);
  EXPECT_EQ(TreeBelow(out_).size(), 1u);
}

TEST_F(ZipReaderTest, ArchiveWithoutEntriesOpensAndExtractsNothing) {
  const auto reader = OpenArchive(BuildArchive({}));
  ASSERT_TRUE(reader);
  std::vector<int32_t> whole;
  ZipReports reports;
  reports.OnArchiveProgress = [&](int32_t percent) { whole.push_back(percent); };
  EXPECT_EQ(reader->ExtractAll(out_, ZipFolders::kRecreate, reports), 0);
  // Even with nothing to extract, the archive progress ends with a single 100.
  EXPECT_EQ(whole, std::vector<int32_t>{100});
}

TEST_F(ZipReaderTest, MissingArchiveDoesNotOpen) {
  EXPECT_FALSE(ZipReader::Open(temp_ / "missing.zip"));
  // A folder path must not open as an archive either.
  EXPECT_FALSE(ZipReader::Open(temp_.Path()));
}

// An archive of more than 4 GiB, held as the few places that are not zeros.
class SparseSource final : public ZipSource {
public:
  // Every byte is zero except where a piece is placed. Reading overlapping pieces lets a later
  // piece overwrite an earlier one.
  SparseSource(uint64_t size, std::vector<std::pair<uint64_t, std::string>> pieces)
      : size_(size), pieces_(std::move(pieces)) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    // Checking offset > size_ first keeps size_ - offset from wrapping around. Any read that runs
    // past the end fails instead of being cut short.
    if (offset > size_ || out.size() > size_ - offset) return false;
    std::fill(out.begin(), out.end(), uint8_t{0});
    for (const auto& [at, bytes] : pieces_) {
      const uint64_t begin = std::max(at, offset);
      const uint64_t end = std::min(at + bytes.size(), offset + out.size());
      for (uint64_t k = begin; k < end; ++k) out[k - offset] = static_cast<uint8_t>(bytes[k - at]);
    }
    return true;
  }

private:
  uint64_t size_;
  std::vector<std::pair<uint64_t, std::string>> pieces_;
};

// Writes value as width little-endian bytes, the byte order of every ZIP field.
void Put(std::string& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// A local header of a stored entry, with a ZIP64 extra of its sizes when they are given.
std::string LocalHeader(const std::string& name, uint32_t crc, uint64_t size, bool zip64) {
  std::string header;
  Put(header, 0x04034b50, 4);
  Put(header, 45, 2);
  Put(header, 0, 2);  // flags
  Put(header, 0, 2);  // stored
  Put(header, 0x00210000, 4);
  Put(header, crc, 4);
  // 0xFFFFFFFF in both size fields tells the reader that the real sizes are in the ZIP64 extra
  // field.
  Put(header, zip64 ? 0xFFFFFFFF : size, 4);
  Put(header, zip64 ? 0xFFFFFFFF : size, 4);
  Put(header, name.size(), 2);
  // 20 covers the extra field's 2-byte id and 2-byte length plus its 16 bytes of data.
  Put(header, zip64 ? 20 : 0, 2);
  header += name;
  if (zip64) {
    // Id 1 is the ZIP64 extended-information field. Its two 8-byte values are the uncompressed and
    // compressed sizes, which are equal for a stored entry.
    Put(header, 1, 2);
    Put(header, 16, 2);
    Put(header, size, 8);
    Put(header, size, 8);
  }
  return header;
}

// A central directory entry of a stored entry; extra holds the ZIP64 values of the fields
// marked 0xFFFFFFFF, in the format's order (sizes, then offset).
std::string CentralHeader(const std::string& name, uint32_t crc, uint64_t size, uint64_t offset) {
  // The limit uses >= because 0xFFFFFFFF itself is the marker, so that value must also move into
  // the extra field.
  const bool wide_size = size >= 0xFFFFFFFF;
  const bool wide_offset = offset >= 0xFFFFFFFF;
  std::string extra;
  if (wide_size) {
    Put(extra, size, 8);
    Put(extra, size, 8);
  }
  if (wide_offset) Put(extra, offset, 8);
  std::string header;
  Put(header, 0x02014b50, 4);
  Put(header, 45, 2);
  Put(header, 45, 2);
  Put(header, 0, 2);
  Put(header, 0, 2);
  Put(header, 0x00210000, 4);
  Put(header, crc, 4);
  Put(header, wide_size ? 0xFFFFFFFF : size, 4);
  Put(header, wide_size ? 0xFFFFFFFF : size, 4);
  Put(header, name.size(), 2);
  // The extra field's length adds 4 bytes for its id and length fields.
  Put(header, extra.empty() ? 0 : extra.size() + 4, 2);
  Put(header, 0, 6);  // comment size, first disk, internal attributes
  Put(header, 0, 4);  // external attributes
  Put(header, wide_offset ? 0xFFFFFFFF : offset, 4);
  header += name;
  if (!extra.empty()) {
    Put(header, 1, 2);
    Put(header, extra.size(), 2);
    header += extra;
  }
  return header;
}

// A full package beyond 4 GiB: a stored entry of zeros larger than 4 GiB (its sizes in the ZIP64
// extra), then a small entry whose local header lies beyond 4 GiB (only its offset there).
TEST(ZipReaderLarge, ReadsEntriesWhoseSizesAndOffsetsNeedZip64) {
  const uint64_t hole = (uint64_t{1} << 32) + 100;
  const std::string tail = "the last entry";
  const uint32_t tail_crc = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(tail.data()), static_cast<uInt>(tail.size())));
  const std::string hole_header = LocalHeader("hole.bin", 0, hole, true);
  // The hole's local header is 30 fixed bytes, 8 name bytes and 20 extra bytes, 58 in all. So
  // tail_offset = 58 + 4294967396 = 4294967454, past 0xFFFFFFFF. This makes the tail's central
  // entry carry only its offset in ZIP64 form.
  const uint64_t tail_offset = hole_header.size() + hole;
  const std::string tail_local = LocalHeader("tail.txt", tail_crc, tail.size(), false) + tail;
  const uint64_t directory_offset = tail_offset + tail_local.size();
  const std::string directory =
      CentralHeader("hole.bin", 0, hole, 0) + CentralHeader("tail.txt", tail_crc, tail.size(), tail_offset);
  const uint64_t zip64_end = directory_offset + directory.size();
  std::string end;
  // This is the ZIP64 end-of-central-directory record. 44 is its length after the signature and
  // this field. It holds the entry counts, the directory's size and its offset.
  Put(end, 0x06064b50, 4);
  Put(end, 44, 8);
  Put(end, 45, 2);
  Put(end, 45, 2);
  Put(end, 0, 8);  // disks
  Put(end, 2, 8);
  Put(end, 2, 8);
  Put(end, directory.size(), 8);
  Put(end, directory_offset, 8);
  // The ZIP64 locator gives the disk number, the ZIP64 end record's offset, and 1 as the total
  // number of disks.
  Put(end, 0x07064b50, 4);
  Put(end, 0, 4);
  Put(end, zip64_end, 8);
  Put(end, 1, 4);
  // The classic end record carries the all-ones markers in its counts, size and offset, which
  // sends the reader to the ZIP64 records.
  Put(end, 0x06054b50, 4);
  Put(end, 0, 4);
  Put(end, 0xFFFF, 2);
  Put(end, 0xFFFF, 2);
  Put(end, 0xFFFFFFFF, 4);
  Put(end, 0xFFFFFFFF, 4);
  Put(end, 0, 2);
  const auto reader = ZipReader::Open(std::make_unique<SparseSource>(
      zip64_end + end.size(),
      std::vector<std::pair<uint64_t, std::string>>{
          {0, hole_header}, {tail_offset, tail_local}, {directory_offset, directory}, {zip64_end, end}}));
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->Entries().size(), 2u);
  EXPECT_EQ(reader->Entries()[0].uncompressed_size, hole);
  // This offset can only have come from the ZIP64 extra field, since it does not fit in the 4-byte
  // field.
  EXPECT_EQ(reader->Entries()[1].local_header_offset, tail_offset);
  std::string read;
  EXPECT_EQ(reader->ReadEntry(1, [&](std::span<const uint8_t> piece) {
    read.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    return true;
  }), ZipEntryResult::kExtracted);
  EXPECT_EQ(read, tail);
}

}  // namespace
}  // namespace corvane
