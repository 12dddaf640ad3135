/*
 * Checks UnpackSkinArchive, which takes the library out of a delivered imgdata.dll.zip lying
 * beside it. An entry named like the library, here in a folder and in another case, replaces the
 * library and the archive is removed; nothing else in the archive is written. Archives that give
 * no usable library leave every file as it was. The last test shows LoadSkinLibrary unpacking a
 * delivered archive before it loads the library.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/fs.h"
#include "skin/skin_archive_unpack.h"
#include "skin/skin_files.h"
#include "skin/skin_library.h"
#include "support/temp_folder.h"
#include "zip/archive_builder.h"

namespace corvane {
namespace {

using test::RawEntry;

// Paths of every file and folder below folder, relative to it.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    names.insert(std::filesystem::relative(item.path(), folder).string());
  }
  return names;
}

// A program folder with a launcher and an old library, and a delivered archive.
struct ProgramFolder {
  test::TempFolder folder;
  explicit ProgramFolder(const std::string& archive) {
    test::WriteFile(folder / "launcher.exe", "the launcher");
    test::WriteFile(folder / "imgdata.dll", "old library");
    test::WriteFile(folder / "imgdata.dll.zip", archive);
  }
  // Unpacks the archive beside the library, replacing imgdata.dll on success.
  SkinArchiveResult Unpack() { return UnpackSkinArchive(folder / "imgdata.dll.zip", folder / "imgdata.dll"); }
  std::string Library() const { return test::ReadFile(folder / "imgdata.dll"); }
};

TEST(SkinArchiveUnpackTest, OnlyTheLibraryComesOutOfTheArchive) {
  ProgramFolder program(test::BuildArchive({
      {.name = "launcher.exe", .content = "a replaced launcher"},
      {.name = "data/config.dat", .content = "a new server list"},
      {.name = "skins/ImgData.DLL", .content = "new library"},
      {.name = "readme.txt", .content = "hello"},
  }));
  EXPECT_EQ(program.Unpack(), SkinArchiveResult::kUnpacked);
  EXPECT_EQ(program.Library(), "new library");
  EXPECT_EQ(test::ReadFile(program.folder / "launcher.exe"), "the launcher");
  // Only the launcher and the new library remain: the archive is gone and none of its other
  // entries were written.
  EXPECT_EQ(FilesIn(program.folder.Path()), (std::set<std::string>{"launcher.exe", "imgdata.dll"}));
}

TEST(SkinArchiveUnpackTest, AnArchiveThatYieldsNoLibraryStays) {
  struct Case {
    const char* what;
    std::string archive;
  };
  const Case cases[] = {
      {"climbs out", test::BuildArchive({{.name = "../imgdata.dll", .content = "evil"}})},
      {"absolute", test::BuildArchive({{.name = "/imgdata.dll", .content = "evil"}})},
      {"drive", test::BuildArchive({{.name = "C:\\imgdata.dll", .content = "evil"}})},
      {"other names", test::BuildArchive({{.name = "launcher.exe", .content = "evil"}})},
      {"damaged", test::BuildArchive({{.name = "imgdata.dll", .content = "new", .crc32 = 1}})},
      {"not an archive", "PK but nothing more"},
  };
  for (const Case& c : cases) {
    ProgramFolder program(c.archive);
    EXPECT_EQ(program.Unpack(), SkinArchiveResult::kNoLibrary) << c.what;
    EXPECT_EQ(program.Library(), "old library") << c.what;
    // On kNoLibrary the archive stays and the old library is left untouched.
    EXPECT_EQ(FilesIn(program.folder.Path()), (std::set<std::string>{"launcher.exe", "imgdata.dll", "imgdata.dll.zip"}))
        << c.what;
  }
}

TEST(SkinArchiveUnpackTest, TheLauncherUnpacksADeliveredSkinBeforeLoadingIt) {
  test::TempFolder folder;
  // Without an archive there is nothing to do, and kNoArchive is returned.
  EXPECT_EQ(UnpackSkinArchive(folder / "imgdata.dll.zip", folder / "imgdata.dll"), SkinArchiveResult::kNoArchive);
  test::WriteFile(folder / "imgdata.dll.zip",
                  test::BuildArchive({{.name = "imgdata.dll", .content = test::ReadFile(test::TestSkin("bg900"))}}));
  // The library on disk cannot be loaded, so a successful load shows that the archive was unpacked
  // first.
  test::WriteFile(folder / "imgdata.dll", "an old library that does not load");
  const std::unique_ptr<SkinLibrary> library = LoadSkinLibrary(folder.Path());
  ASSERT_NE(library, nullptr);
  // The unpacked skin gives a 900-pixel-wide background.
  EXPECT_EQ(library->Fetch("background")->Width(), 900);
  // Loading removed the delivered archive once it was unpacked.
  EXPECT_FALSE(FileExists(folder / "imgdata.dll.zip"));
}

}  // namespace
}  // namespace corvane
