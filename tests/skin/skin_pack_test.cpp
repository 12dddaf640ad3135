/*
 * Tests PackSkinLibrary and UnpackSkinImages together. A folder of PNG files is packed into a copy
 * of a base library, reopened as a SkinLibrary and unpacked again, and every pixel must come back
 * the same. One test follows an operator changing one picture of the default skin. Another checks
 * that a broken picture, one name used twice, or an unreadable base each fail with an error and
 * leave no output file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "gfx/png.h"
#include "platform/fs.h"
#include "skin/appended_archive.h"
#include "skin/skin_files.h"
#include "skin/skin_library.h"
#include "skin/skin_pack.h"
#include "skin/skin_unpack.h"
#include "support/temp_folder.h"
#include "zip/zip_source.h"

namespace corvane {
namespace {

bool SamePixels(const Image& a, const Image& b) {
  // && stops at the size checks, so pixels are only compared for pictures of equal size.
  return a.Width() == b.Width() && a.Height() == b.Height() && std::ranges::equal(a.Pixels(), b.Pixels());
}

// True when any message holds part as a substring, so tests can match a file name and reason
// without the full wording.
bool Contains(const std::vector<std::string>& texts, const std::string& part) {
  return std::ranges::any_of(texts, [&](const std::string& text) { return text.find(part) != std::string::npos; });
}

TEST(SkinPackTest, PackThenUnpackGivesTheSamePixels) {
  test::TempFolder source;
  test::TempFolder unpacked;
  std::map<std::string, std::unique_ptr<Image>> pictures;
  // Each picture gets its own seed, so pictures swapped between names would show as changed
  // pixels.
  pictures["background"] = test::PatternImage(64, 48, 1);
  pictures["Progress_Step"] = test::PatternImage(10, 10, 2);
  pictures["zone_rcd_down"] = test::PatternImage(30, 12, 3);
  pictures["my_logo"] = test::PatternImage(7, 9, 4);  // not a window picture: kept
  for (const auto& [name, image] : pictures) test::WritePng(*image, source / (name + ".png"));

  const std::string library_path = source / "packed.dll";
  // Packing starts from a base library: kSkinCode here, the default skin in the next test.
  const SkinPackResult packed = PackSkinLibrary(source.Path(), test::kSkinCode, library_path);
  ASSERT_TRUE(packed.ok()) << packed.errors.front();
  EXPECT_EQ(packed.images, 4);
  EXPECT_TRUE(Contains(packed.warnings, "my_logo.png: not a picture the window uses"));
  // rcd_bg is a window picture with no file in the folder, so it only draws a warning and packing
  // goes on.
  EXPECT_TRUE(Contains(packed.warnings, "rcd_bg: missing"));

  const std::unique_ptr<SkinLibrary> library = SkinLibrary::Open(library_path, nullptr);
  ASSERT_NE(library, nullptr);
  // SkinLibraryImageNames reads the names from the packed file itself, so my_logo is unpacked too
  // and written counts 4.
  const SkinUnpackResult result = UnpackSkinImages(*library, SkinLibraryImageNames(library_path), unpacked.Path());
  EXPECT_EQ(result.written, 4);
  EXPECT_TRUE(result.failed.empty());
  // rcd_bg counts as missing, not failed, because the packed library never held it.
  EXPECT_NE(std::ranges::find(result.missing, "rcd_bg"), result.missing.end());
  for (const auto& [name, image] : pictures) {
    const std::unique_ptr<Image> back = LoadPngFile(unpacked / (name + ".png"));
    ASSERT_NE(back, nullptr) << name;
    EXPECT_TRUE(SamePixels(*back, *image)) << name;
  }
}

// The operator's way to a new skin: unpack the library, change a picture, pack the folder.
TEST(SkinPackTest, ANewBackgroundPackedOverTheDefaultSkin) {
  test::TempFolder folder;
  const std::unique_ptr<SkinLibrary> original = SkinLibrary::Open(test::kDefaultSkin, nullptr);
  ASSERT_NE(original, nullptr);
  const SkinUnpackResult unpacked =
      UnpackSkinImages(*original, SkinLibraryImageNames(test::kDefaultSkin), folder / "pictures");
  EXPECT_TRUE(unpacked.missing.empty());
  // At 900 by 600, the new background differs from the default 821 by 627, so the packed size must
  // come from the file.
  test::WritePng(*test::PatternImage(900, 600, 9), folder / "pictures/background.png");

  const SkinPackResult packed = PackSkinLibrary(folder / "pictures", test::kDefaultSkin, folder / "imgdata.dll");
  ASSERT_TRUE(packed.ok()) << packed.errors.front();
  // The unpacked folder holds every window picture, so packing it raises no warnings.
  EXPECT_TRUE(packed.warnings.empty()) << packed.warnings.front();
  const std::unique_ptr<SkinLibrary> library = SkinLibrary::Open(folder / "imgdata.dll", nullptr);
  ASSERT_NE(library, nullptr);
  const std::unique_ptr<Image> background = library->Fetch("background");
  EXPECT_EQ(background->Width(), 900);
  EXPECT_EQ(background->Height(), 600);
  // A picture that was not changed is repacked with the same pixels.
  EXPECT_TRUE(SamePixels(*library->Fetch("zone_normal"), *original->Fetch("zone_normal")));
  // The old pictures were left off: the new archive starts where the old one did.
  ZipMemorySource old_file(test::ReadFile(test::kDefaultSkin));
  ZipMemorySource new_file(test::ReadFile(folder / "imgdata.dll"));
  EXPECT_EQ(FindAppendedArchive(new_file)->offset, FindAppendedArchive(old_file)->offset);
}

TEST(SkinPackTest, FaultsStopThePackingAndWriteNothing) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;  // raw file contents; "png" for a good picture
    std::string base;
    std::string error_part;
  };
  const Case cases[] = {
      {"broken picture", {{"background.png", "png"}, {"rcd_bg.png", "\x89PNG\r\n\x1a\n broken"}}, test::kSkinCode,
       "rcd_bg.png: does not decode"},
      {"one name twice", {{"background.png", "png"}, {"Background.PNG", "png"}}, test::kSkinCode, "two pictures of one name"},
      {"no base", {{"background.png", "png"}}, "/nonexistent/imgdata.dll", "cannot be read"},
  };
  for (const Case& c : cases) {
    test::TempFolder folder;
    CreateFolders(folder / "pictures");
    for (const auto& [name, content] : c.files) {
      if (content == "png") {
        test::WritePng(*test::PatternImage(4, 4, 1), folder / ("pictures/" + name));
      } else {
        test::WriteFile(folder / ("pictures/" + name), content);
      }
    }
    const SkinPackResult result = PackSkinLibrary(folder / "pictures", c.base, folder / "out.dll");
    EXPECT_FALSE(result.ok()) << c.what;
    EXPECT_TRUE(Contains(result.errors, c.error_part)) << c.what;
    // No output file may exist after any of these faults.
    EXPECT_FALSE(FileExists(folder / "out.dll")) << c.what;
  }
}

}  // namespace
}  // namespace corvane
