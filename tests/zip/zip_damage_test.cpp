/*
 * Feeds damaged archive bytes to ZipReader in memory and checks that it either refuses them or
 * delivers only correct files. GarbageIsNotAnArchive opens hand-made end records and patched
 * archives that must fail, beside two intact archives that must open. The truncation and flip test
 * builds one three-entry archive in each format and cuts it at every length. It then flips each
 * byte two ways and hands each copy to ExpectOnlyTrueContent, which checks every delivered entry
 * against the original contents and, through StaysInside, against the target folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>
#include <set>
#include <string>
#include <vector>

#include "zip/archive_builder.h"
#include "zip/zip_reader.h"
#include "zip/zip_test_files.h"

namespace corvane {
namespace {

using test::BuildArchive;
using test::RawEntry;

std::unique_ptr<ZipReader> OpenBytes(const std::string& bytes) {
  return ZipReader::Open(std::make_unique<ZipMemorySource>(bytes));
}

// A 22-byte end record: signature, four 16-bit fields (disk, the disk holding the directory fixed
// at 0, entries on this disk, all entries), then directory size and offset, then a zero comment
// length.
std::string EndRecord(uint16_t disk, uint16_t entries_here, uint16_t entries, uint32_t size, uint32_t offset) {
  std::string record = "PK\x05\x06";
  for (uint64_t value : {uint64_t{disk}, uint64_t{0}, uint64_t{entries_here}, uint64_t{entries}}) {
    record.push_back(static_cast<char>(value & 0xFF));
    record.push_back(static_cast<char>(value >> 8));
  }
  for (uint32_t value : {size, offset}) {
    for (int i = 0; i < 4; ++i) record.push_back(static_cast<char>(value >> (8 * i)));
  }
  return record + std::string(2, '\0');
}

TEST(DamagedArchive, GarbageIsNotAnArchive) {
  const std::string good = BuildArchive({{.name = "a.txt", .content = "a"}});
  const std::string zip64 = BuildArchive({{.name = "a.txt", .content = "a"}}, true);
  std::string locator_beyond_end = zip64;
  // The 20-byte locator sits just before the 22-byte end record, and its 8-byte record offset
  // starts 8 bytes into it, so +15 is the offset's top byte; 0x7F there points far past the end.
  locator_beyond_end[zip64.size() - 22 - 20 + 15] = '\x7F';  // top byte of the ZIP64 end record offset
  std::string comment_too_long = good;
  // The last two bytes hold the comment length; this claims 1 byte of comment that the data lacks.
  comment_too_long[good.size() - 2] = 1;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"signature only", "PK\x05\x06"},
      {"noise", test::NoisyBytes(5000, 11)},
      {"end record on disk 1", EndRecord(1, 0, 0, 0, 0)},
      {"entries on other disks", EndRecord(0, 0, 1, 0, 0)},
      {"65535 entries in no directory", EndRecord(0, 0xFFFF, 0xFFFF, 0, 0)},
      {"directory beyond the end", EndRecord(0, 1, 1, 46, 1000)},
      {"directory of garbage", std::string(46, 'x') + EndRecord(0, 1, 1, 46, 0)},
      {"ZIP64 end record beyond the end", locator_beyond_end},
      {"comment running past the end", comment_too_long},
  };
  // Each case must fail to open; the two intact archives that must open show the failures come
  // from the damage, not from the layout.
  for (const auto& c : cases) EXPECT_FALSE(OpenBytes(c.bytes)) << c.what;
  EXPECT_TRUE(OpenBytes(good));
  EXPECT_TRUE(OpenBytes(zip64));
}

// Whether the entry's place below a folder, as extraction would join it, stays inside it.
bool StaysInside(const ZipEntry& entry) {
  const std::optional<EntryTarget> target = EntryTargetOf(entry, ZipFolders::kRecreate);
  if (!target) return true;  // refused: nothing is written
  std::string relative = target->relative_path;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  const std::filesystem::path root("/root");
  // lexically_normal resolves . and .. as text: "a/../../x" joins to /root/a/../../x and becomes
  // /x, which no longer starts with /root.
  const std::filesystem::path joined = (root / relative).lexically_normal();
  // Every component of /root must match the start of the joined path, and a result equal to /root
  // itself also counts as not inside.
  const auto [mismatch, unused] = std::mismatch(root.begin(), root.end(), joined.begin(), joined.end());
  return mismatch == root.end() && joined != root;
}

// A damaged archive may yield fewer files, never a wrong one: whatever the reader delivers has
// the content of one of the original entries and a place inside the target folder. Read in
// memory through the same checks as extraction, so thousands of damaged copies cost no disk.
void ExpectOnlyTrueContent(const std::string& damaged, const std::set<std::string>& contents, const std::string& what) {
  const auto reader = OpenBytes(damaged);
  // An archive that fails to open delivers nothing, which is allowed.
  if (!reader) return;
  for (size_t i = 0; i < reader->Entries().size(); ++i) {
    std::string content;
    const ZipEntryResult result = reader->ReadEntry(i, [&](std::span<const uint8_t> piece) {
      content.append(reinterpret_cast<const char*>(piece.data()), piece.size());
      return true;
    });
    // Entries the reader does not deliver are skipped; only delivered content is checked.
    if (result != ZipEntryResult::kExtracted) continue;
    EXPECT_EQ(contents.count(content), 1u) << what << ": entry " << i;
    EXPECT_TRUE(StaysInside(reader->Entries()[i])) << what << ": entry " << i;
  }
}

TEST(DamagedArchive, TruncatedOrFlippedArchiveNeverYieldsWrongContent) {
  const std::vector<RawEntry> entries = {
      {.name = "a.txt", .content = "first entry content"},
      {.name = "d/b.txt", .content = test::TextBytes(3000), .method = 8},
      {.name = "c.bin", .content = test::NoisyBytes(300, 5), .method = 8},
  };
  const std::set<std::string> contents = {entries[0].content, entries[1].content, entries[2].content};
  for (bool zip64 : {false, true}) {
    const std::string archive = BuildArchive(entries, zip64);
    // The end record sits at the very end, so every shorter prefix, down to the empty one, must
    // fail to open.
    for (size_t length = 0; length < archive.size(); ++length) {
      EXPECT_FALSE(OpenBytes(archive.substr(0, length))) << length;
    }
    for (size_t pos = 0; pos < archive.size(); ++pos) {
      // 0x01 flips the lowest bit and 0xFF inverts the whole byte; each copy starts again from the
      // intact archive.
      for (unsigned char mask : {0x01, 0xFF}) {
        std::string damaged = archive;
        damaged[pos] = static_cast<char>(damaged[pos] ^ mask);
        ExpectOnlyTrueContent(damaged, contents, "byte " + std::to_string(pos) + " mask " + std::to_string(mask));
      }
    }
  }
}

}  // namespace
}  // namespace corvane
