// Checks against Info-ZIP's zip and unzip: what our writer makes, they accept; what zip makes,
// our reader reads.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "support/required_peer.h"
#include "support/temp_folder.h"
#include "zip/zip_reader.h"
#include "zip/zip_test_files.h"
#include "zip/zip_writer.h"

namespace corvane {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// The tests write a file to disk under the kChineseUtf8 name but pass its path and archive name as
// kChineseGbk bytes. After unzip, the file is expected back under the kChineseUtf8 name.
const std::string kChineseGbk = "\xD6\xD0\xCE\xC4";
const std::string kChineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";

// Returns the command's exit code. If the shell did not exit normally, for example because it was
// killed by a signal, it returns -1, so such a run never passes a check against 0.
int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct TreeFile {
  std::string native_name;  // "/" between folders, UTF-8
  std::string content;
};

// Built once and shared by both directions of the peer check. It includes an empty file, bytes
// that deflate cannot shrink much, and a file two folders deep, so folder entries show up when zip
// makes the archive.
const std::vector<TreeFile>& Tree() {
  static const std::vector<TreeFile> tree = {
      {"a.txt", "peer text"},
      {"empty", ""},
      {"sub/noise.bin", test::NoisyBytes(200000, 4)},
      {"sub/deeper/text.txt", test::TextBytes(500000)},
  };
  return tree;
}

void WriteTree(const std::string& root) {
  for (const TreeFile& file : Tree()) {
    // Paths are joined by plain concatenation, so root must end with "/".
    std::filesystem::create_directories(std::filesystem::path(root + file.native_name).parent_path());
    WriteFile(root + file.native_name, file.content);
  }
}

void ExpectTree(const std::string& root, const std::string& what) {
  for (const TreeFile& file : Tree()) {
    ASSERT_TRUE(std::filesystem::exists(root + file.native_name)) << what << ": " << file.native_name;
    EXPECT_EQ(ReadFile(root + file.native_name), file.content) << what << ": " << file.native_name;
  }
}

TEST(ZipPeer, UnzipAcceptsWhatOurWriterMakes) {
  CORVANE_REQUIRE_PEER(test::ProgramOnPath("unzip"), "unzip is not installed (scripts/install-deps)");
  const struct {
    ZipMethod method;
    bool zip64;
  } cases[] = {{ZipMethod::kDeflated, false}, {ZipMethod::kStored, false}, {ZipMethod::kDeflated, true}};
  for (const auto& c : cases) {
    TempFolder temp;
    WriteTree(temp / "src/");
    WriteFile(temp / (kChineseUtf8 + ".txt"), "chinese");
    const auto writer = ZipWriter::Create(temp / "a.zip", {.always_zip64 = c.zip64});
    ASSERT_TRUE(writer);
    for (const TreeFile& file : Tree()) {
      ASSERT_TRUE(writer->AddFile(temp / "src/" + file.native_name, file.native_name, c.method));
    }
    // The source path is given with the kChineseGbk name although the file on disk has the
    // kChineseUtf8 name. The archive name uses "\\". The check below expects unzip to place the
    // file at x/cn/ under its UTF-8 name.
    ASSERT_TRUE(writer->AddFile(temp.Path() + kChineseGbk + ".txt", "cn\\" + kChineseGbk + ".txt", c.method));
    ASSERT_TRUE(writer->Finish());

    // With -t, unzip tests every entry's data and CRC without extracting, and -qq silences its
    // output, so only the exit code speaks.
    EXPECT_EQ(RunShell("unzip -tqq '" + temp / "a.zip" + "'"), 0) << c.zip64;
    ASSERT_EQ(RunShell("unzip -qq '" + temp / "a.zip" + "' -d '" + temp / "x" + "'"), 0) << c.zip64;
    ExpectTree(temp / "x/", "unzip");
    EXPECT_EQ(ReadFile(temp / "x/cn/" + kChineseUtf8 + ".txt"), "chinese");
  }
}

TEST(ZipPeer, OurReaderReadsWhatZipMakes) {
  CORVANE_REQUIRE_PEER(test::ProgramOnPath("zip"), "zip is not installed (scripts/install-deps)");
  const struct {
    const char* what;
    const char* options;
  } cases[] = {{"deflated", ""}, {"stored", "-0"}, {"ZIP64", "-fz"}, {"no extra fields", "-X -9"}};
  for (const auto& c : cases) {
    TempFolder temp;
    WriteTree(temp / "src/");
    // Running from inside src makes the entry names relative to it, and -r adds folder entries as
    // well as files.
    ASSERT_EQ(RunShell("cd '" + temp / "src" + "' && zip -qr " + c.options + " ../p.zip ."), 0) << c.what;
    const auto reader = ZipReader::Open(temp / "p.zip");
    ASSERT_TRUE(reader) << c.what;
    // The folder entries "sub/" and "sub/deeper/" are not counted.
    EXPECT_EQ(reader->ExtractAll(temp / "x", ZipFolders::kRecreate, {}), 4) << c.what;
    ExpectTree(temp / "x/", c.what);
  }
}

TEST(ZipPeer, OurReaderReadsStreamedZipWithDataDescriptors) {
  CORVANE_REQUIRE_PEER(test::ProgramOnPath("zip"), "zip is not installed (scripts/install-deps)");
  TempFolder temp;
  const std::string content = test::TextBytes(300000);
  WriteFile(temp / "in.txt", content);
  // Writing to a pipe zip cannot seek back: sizes follow the data, with ZIP64 on by default.
  ASSERT_EQ(RunShell("zip -q - - < '" + temp / "in.txt" + "' | cat > '" + temp / "s.zip" + "'"), 0);
  const auto reader = ZipReader::Open(temp / "s.zip");
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->Entries().size(), 1u);
  // Bit 3 of the general-purpose flags marks an entry whose CRC and sizes come in a data
  // descriptor after its data.
  EXPECT_NE(reader->Entries()[0].flags & 0x0008, 0);
  EXPECT_EQ(reader->ExtractEntry(0, temp / "x", ZipFolders::kFlatten, {}), ZipEntryResult::kExtracted);
  // zip names an entry read from standard input "-", so that is the name of the extracted file.
  EXPECT_EQ(ReadFile(temp / "x/-"), content);
}

}  // namespace
}  // namespace corvane
