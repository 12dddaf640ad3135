#include "zip/zip_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "support/temp_folder.h"
#include "zip/zip_reader.h"
#include "zip/zip_test_files.h"

namespace corvane {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::TreeBelow;
using test::WriteFile;

const std::string kChineseGbk = "\xD6\xD0\xCE\xC4";
const std::string kChineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";

struct SourceFile {
  std::string name;  // program path below the source folder
  std::string content;
};

std::vector<SourceFile> SampleFiles() {
  return {
      {"empty.bin", ""},
      {"small.txt", "hello"},
      {"noise.bin", test::NoisyBytes(300000, 9)},
      {"data\\text.txt", test::TextBytes(1 << 20)},
      {"data\\" + kChineseGbk + ".txt", "chinese name"},
  };
}

class ZipWriterTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const SourceFile& file : files_) {
      // Source gives a program path with "\\". CreateFolders and FolderOf take that form, while
      // WriteFile needs it converted by NativePath.
      const std::string path = Source(file.name);
      ASSERT_TRUE(CreateFolders(FolderOf(path)));
      WriteFile(NativePath(path), file.content);
    }
  }
  std::string Source(const std::string& name) const { return temp_.Path() + "src\\" + name; }

  // Each entry's archive name is the source's own name. The first failing step makes this return
  // false, leaving the writer unfinished.
  bool WriteArchive(const std::string& path, ZipMethod method, const ZipWriter::Options& options) {
    const auto writer = ZipWriter::Create(path, options);
    if (!writer) return false;
    for (const SourceFile& file : files_) {
      if (!writer->AddFile(Source(file.name), file.name, method)) return false;
    }
    return writer->Finish();
  }

  TempFolder temp_;
  const std::vector<SourceFile> files_ = SampleFiles();
};

TEST_F(ZipWriterTest, ReaderGetsBackWhatTheWriterWrote) {
  const struct {
    ZipMethod method;
    bool zip64;
  } cases[] = {{ZipMethod::kDeflated, false}, {ZipMethod::kStored, false}, {ZipMethod::kDeflated, true},
               {ZipMethod::kStored, true}};
  for (const auto& c : cases) {
    TempFolder out;
    ASSERT_TRUE(WriteArchive(out / "a.zip", c.method, {.always_zip64 = c.zip64}));
    const auto reader = ZipReader::Open(out / "a.zip");
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->Entries().size(), files_.size());
    EXPECT_EQ(reader->ExtractAll(out / "x", ZipFolders::kRecreate, {}), static_cast<int32_t>(files_.size()));
    for (size_t i = 0; i < files_.size(); ++i) {
      EXPECT_EQ(ReadFile(NativePath(out / "x\\" + files_[i].name)), files_[i].content) << files_[i].name;
      // Every entry, ASCII-named or not, carries the UTF-8 name flag.
      EXPECT_EQ(reader->Entries()[i].flags & 0x0800, 0x0800);
    }
    // Entry 4 is the kChineseGbk file. Its stored name uses "/" and kChineseUtf8 bytes.
    EXPECT_EQ(reader->Entries()[4].raw_name, "data/" + kChineseUtf8 + ".txt");
  }
}

TEST_F(ZipWriterTest, Zip64OutputCarriesTheZip64Records) {
  ASSERT_TRUE(WriteArchive(temp_ / "a.zip", ZipMethod::kDeflated, {.always_zip64 = true}));
  const std::string bytes = ReadFile(temp_ / "a.zip");
  // The classic end record is 22 bytes with an empty comment. Bytes 8 to 19 are its two entry
  // counts, the directory size and the directory offset, all set to 0xFF. The 20-byte locator
  // starts 42 bytes from the end (22 + 20), and the 56-byte ZIP64 end record starts 98 bytes from
  // the end (42 + 56).
  const std::string end = bytes.substr(bytes.size() - 22);
  EXPECT_EQ(end.substr(0, 4), "PK\x05\x06");
  EXPECT_EQ(end.substr(8, 12), std::string(12, '\xFF'));  // counts, size and offset: see ZIP64
  EXPECT_EQ(bytes.substr(bytes.size() - 42, 4), "PK\x06\x07");
  EXPECT_EQ(bytes.substr(bytes.size() - 98, 4), "PK\x06\x06");
}

TEST_F(ZipWriterTest, SameFilesGiveSameBytesStampedWithTheirModificationTime) {
  for (const SourceFile& file : files_) {
    // Giving every source the same time makes both runs identical. It also lets each entry's
    // dos_stamp be compared with the first source's stamp.
    ASSERT_TRUE(SetFileLastWriteTime(Source(file.name), FileTimeFromUnix(1700000000)));
  }
  ASSERT_TRUE(WriteArchive(temp_ / "one.zip", ZipMethod::kDeflated, {}));
  ASSERT_TRUE(WriteArchive(temp_ / "two.zip", ZipMethod::kDeflated, {}));
  EXPECT_EQ(ReadFile(temp_ / "one.zip"), ReadFile(temp_ / "two.zip"));
  const auto reader = ZipReader::Open(temp_ / "one.zip");
  ASSERT_TRUE(reader);
  for (const ZipEntry& entry : reader->Entries()) {
    EXPECT_EQ(static_cast<int32_t>(entry.dos_stamp), FileModificationStamp(Source(files_[0].name)));
  }
}

TEST_F(ZipWriterTest, ArchiveAppearsOnlyWhenFinished) {
  std::filesystem::create_directories(temp_ / "pub");
  {
    const auto writer = ZipWriter::Create(temp_ / "pub/a.zip");
    ASSERT_TRUE(writer);
    EXPECT_TRUE(writer->AddFile(Source("small.txt"), "small.txt", ZipMethod::kDeflated));
  }
  EXPECT_TRUE(TreeBelow(temp_ / "pub").empty());

  const auto writer = ZipWriter::Create(temp_ / "pub/a.zip");
  ASSERT_TRUE(writer);
  // Refused names and missing files leave the archive usable.
  for (const char* unsafe : {"..\\x", "C:\\x", "\\x", "dir\\", "a\\..\\..\\x"}) {
    EXPECT_FALSE(writer->AddFile(Source("small.txt"), unsafe, ZipMethod::kDeflated)) << unsafe;
  }
  EXPECT_FALSE(writer->AddFile(Source("missing.txt"), "missing.txt", ZipMethod::kDeflated));
  EXPECT_TRUE(writer->AddFile(Source("small.txt"), "small.txt", ZipMethod::kStored));
  // Before Finish, pub holds exactly one item, and it is not a.zip.
  EXPECT_TRUE(TreeBelow(temp_ / "pub").size() == 1 && !std::filesystem::exists(temp_ / "pub/a.zip"));
  ASSERT_TRUE(writer->Finish());
  EXPECT_EQ(TreeBelow(temp_ / "pub"), std::set<std::string>{"a.zip"});
  const auto reader = ZipReader::Open(temp_ / "pub/a.zip");
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->Entries().size(), 1u);
  EXPECT_EQ(reader->Entries()[0].raw_name, "small.txt");
}

// Entries compressed apart from the archive, as the full package's are on several threads, give
// the bytes that adding the files one by one gives.
TEST_F(ZipWriterTest, PreparedEntriesGiveTheBytesOfAddedFiles) {
  struct Case {
    const char* label;
    ZipMethod method;
    ZipWriter::Options options;
  };
  const std::vector<Case> cases = {
      {"deflated", ZipMethod::kDeflated, {}},
      {"stored", ZipMethod::kStored, {}},
      {"deflated, ZIP64 records", ZipMethod::kDeflated, {.always_zip64 = true}},
      {"stored, level 1", ZipMethod::kStored, {.level = 1}},
      {"deflated, level 9", ZipMethod::kDeflated, {.level = 9}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteArchive(temp_ / "added.zip", c.method, c.options)) << c.label;
    const auto writer = ZipWriter::Create(temp_ / "prepared.zip", c.options);
    ASSERT_TRUE(writer);
    // Prepared and added out of order, and mixed with a file added directly: each lands in its turn.
    std::vector<std::optional<ZipWriter::PreparedEntry>> prepared;
    for (auto file = files_.rbegin(); file != files_.rend(); ++file) {
      // Entries are prepared last file first, each inserted at the front, so prepared ends up in
      // files_ order. The 1 << 20 limit equals text.txt's size, which the limit test shows is
      // still allowed.
      prepared.insert(prepared.begin(), writer->Prepare(Source(file->name), file->name, c.method, 1 << 20));
    }
    for (size_t i = 0; i < files_.size(); ++i) {
      ASSERT_TRUE(prepared[i].has_value()) << c.label << " " << files_[i].name;
      // Entry 1 goes in through AddFile, between prepared entries, and must land in its turn just
      // the same.
      ASSERT_TRUE(i == 1 ? writer->AddFile(Source(files_[i].name), files_[i].name, c.method)
                         : writer->AddPrepared(*prepared[i]))
          << c.label;
    }
    ASSERT_TRUE(writer->Finish()) << c.label;
    EXPECT_TRUE(ReadFile(temp_ / "added.zip") == ReadFile(temp_ / "prepared.zip")) << c.label;
  }
}

TEST_F(ZipWriterTest, NoEntryIsPreparedOfAMissingFileAnUnsafeNameOrAFileAboveTheLimit) {
  const auto writer = ZipWriter::Create(temp_ / "a.zip");
  ASSERT_TRUE(writer);
  struct Case {
    const char* label;
    std::string path;
    std::string name;
    uint64_t limit;
  };
  const std::vector<Case> cases = {
      {"missing", Source("missing.txt"), "missing.txt", 1000},
      {"unsafe name", Source("small.txt"), "..\\x", 1000},
      {"above the limit", Source("small.txt"), "small.txt", 4},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(writer->Prepare(c.path, c.name, ZipMethod::kDeflated, c.limit).has_value()) << c.label;
  }
  // The limit 5 equals the length of "hello", so it is accepted where 4 was refused. For a stored
  // entry, data holds the file's bytes as they are.
  const std::optional<ZipWriter::PreparedEntry> at_limit = writer->Prepare(Source("small.txt"), "small.txt", ZipMethod::kStored, 5);
  ASSERT_TRUE(at_limit.has_value());
  EXPECT_EQ(std::string(at_limit->data.begin(), at_limit->data.end()), "hello");
}

TEST_F(ZipWriterTest, MoreThan65534EntriesUseZip64EndRecords) {
  constexpr int kEntries = 0xFFFF;  // the 16-bit count field holds the marker value itself
  {
    const auto writer = ZipWriter::Create(temp_ / "many.zip");
    ASSERT_TRUE(writer);
    for (int i = 0; i < kEntries; ++i) {
      // Names are given as "f\\i" and are expected back as "f/i".
      ASSERT_TRUE(writer->AddFile(Source("small.txt"), "f\\" + std::to_string(i), ZipMethod::kStored));
    }
    ASSERT_TRUE(writer->Finish());
  }
  const std::string bytes = ReadFile(temp_ / "many.zip");
  EXPECT_EQ(bytes.substr(bytes.size() - 42, 4), "PK\x06\x07");
  const auto reader = ZipReader::Open(temp_ / "many.zip");
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->Entries().size(), static_cast<size_t>(kEntries));
  EXPECT_EQ(reader->Entries().back().raw_name, "f/" + std::to_string(kEntries - 1));
  // kFlatten drops the "f/" folder, so the last entry lands at out/65534.
  EXPECT_EQ(reader->ExtractEntry(kEntries - 1, temp_ / "out", ZipFolders::kFlatten, {}), ZipEntryResult::kExtracted);
  EXPECT_EQ(ReadFile(temp_ / "out/65534"), "hello");
}

}  // namespace
}  // namespace corvane
