/*
 * Checks how an archive appended to a skin library is found and read. FindAppendedArchive uses the
 * SkinTrailer at the end of the file, which carries the archive's size, to locate the archive's
 * start. SkinArchive then serves .png entries by name without the extension, ignoring ASCII case,
 * and refuses damaged or oversized entries.
 */
#include <gtest/gtest.h>

#include "skin/appended_archive.h"
#include "zip/archive_builder.h"

namespace corvane {
namespace {

using test::RawEntry;

// The trailer bytes for an archive of the given size, as a string that can be appended.
std::string Trailer(uint64_t size) {
  const auto bytes = SkinTrailer(size);
  return std::string(bytes.begin(), bytes.end());
}

// A library file: some code, the archive and its trailer.
std::string LibraryWith(const std::string& archive) { return std::string(1000, '\x7F') + archive + Trailer(archive.size()); }

// Opens a skin archive from bytes held in memory; the result is null when no archive is found.
std::unique_ptr<SkinArchive> OpenBytes(const std::string& file) {
  return SkinArchive::Open(std::make_unique<ZipMemorySource>(file));
}

std::string Text(const std::optional<std::vector<uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
}

TEST(AppendedArchiveTest, TheTrailerLocatesTheArchive) {
  const std::string archive = test::BuildArchive({{.name = "a.png", .content = "A"}});
  struct Case {
    std::string file;
    std::optional<uint64_t> offset;
  };
  std::string bad_magic = LibraryWith(archive);
  // Changes one byte inside the trailer, which must make it unreadable.
  bad_magic[bad_magic.size() - 16] = 'X';
  // The expected offsets are 1000 after the 1000 bytes of code, and 0 for a bare archive. A
  // trailer claiming 11 bytes behind only 10, a 15-byte tail, and a size of the largest 64-bit
  // value all find nothing.
  const Case cases[] = {
      {LibraryWith(archive), 1000},
      {archive + Trailer(archive.size()), 0},
      {std::string(1000, '\x7F'), std::nullopt},                       // bare code
      {std::string(10, 'x') + Trailer(11), std::nullopt},              // claims more than there is
      {Trailer(0).substr(0, 15), std::nullopt},                        // shorter than a trailer
      {bad_magic, std::nullopt},
      {std::string(5, 'x') + Trailer(0xFFFFFFFFFFFFFFFFull), std::nullopt},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    ZipMemorySource source(cases[i].file);
    const std::optional<ByteRange> found = FindAppendedArchive(source);
    ASSERT_EQ(found.has_value(), cases[i].offset.has_value()) << i;
    if (found) {
      EXPECT_EQ(found->offset, *cases[i].offset) << i;
    }
  }
}

TEST(AppendedArchiveTest, NamesAreMatchedWithoutRegardToAsciiCase) {
  const std::string file = LibraryWith(test::BuildArchive({
      {.name = "Progress_Step.PNG", .content = "step"},
      {.name = "background.png", .content = "back"},
      {.name = "sub/inner.png", .content = "in a folder"},
      {.name = "../climb.png", .content = "unsafe"},
      {.name = "notes.txt", .content = "not a picture"},
  }));
  const std::unique_ptr<SkinArchive> archive = OpenBytes(file);
  ASSERT_NE(archive, nullptr);
  struct Case {
    const char* name;
    const char* content;
  };
  const Case cases[] = {
      {"progress_step", "step"}, {"PROGRESS_STEP", "step"}, {"Progress_Step", "step"},
      {"BackGround", "back"},    {"background.png", "<none>"}, {"sub/inner", "<none>"},
      {"inner", "<none>"},       {"../climb", "<none>"},       {"notes", "<none>"},
      {"", "<none>"},            {"Progress_Step\\", "<none>"},
  };
  // A lookup is accepted only as a bare top-level name: an extension, a folder, an empty name or a
  // trailing backslash all give nothing.
  for (const Case& c : cases) EXPECT_EQ(Text(archive->ReadImageFile(c.name)), c.content) << c.name;
  // Only top-level .png entries are listed, without extension and in their stored case; folders,
  // ../ names and other extensions are left out.
  EXPECT_EQ(archive->ImageNames(), (std::vector<std::string>{"Progress_Step", "background"}));
}

TEST(AppendedArchiveTest, DamagedOrOversizedEntriesGiveNothing) {
  const std::string file = LibraryWith(test::BuildArchive({
      {.name = "crc.png", .content = "content", .crc32 = 0x12345678},
      {.name = "huge.png", .content = "small", .declared_size = kMaxSkinImageFileBytes + 1},
      {.name = "good.png", .content = "fine"},
  }));
  const std::unique_ptr<SkinArchive> archive = OpenBytes(file);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(Text(archive->ReadImageFile("crc")), "<none>");
  EXPECT_EQ(Text(archive->ReadImageFile("huge")), "<none>");
  EXPECT_EQ(Text(archive->ReadImageFile("good")), "fine");
  // Code with no trailer gives no archive at all.
  EXPECT_EQ(OpenBytes(std::string(1000, '\x7F')), nullptr);
}

}  // namespace
}  // namespace corvane
