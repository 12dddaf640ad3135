/*
 * Tests the skin library against built shared libraries. It covers opening them, fetching pictures
 * by name, loading the whole picture set as the window does, and calling the exported load and
 * free functions directly. The default skin must hold every name in WindowImageNames, and each
 * test skin differs in one picture to show where loading stops. Open and LoadSkinLibrary must
 * refuse a missing file, a file that is not a library, a library without the export, and one
 * without a background.
 */
#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/shared_library.h"
#include "skin/skin_files.h"
#include "skin/skin_images.h"
#include "skin/skin_library.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

std::unique_ptr<SkinLibrary> OpenOrFail(const std::string& path) {
  std::string error;
  std::unique_ptr<SkinLibrary> library = SkinLibrary::Open(path, &error);
  // EXPECT is used because gtest's ASSERT macros only work in functions returning void. Callers
  // assert on the null result themselves.
  EXPECT_NE(library, nullptr) << path << ": " << error;
  return library;
}

TEST(SkinLibraryTest, DefaultSkinHasEveryPictureTheWindowUses) {
  const std::unique_ptr<SkinLibrary> library = OpenOrFail(test::kDefaultSkin);
  ASSERT_NE(library, nullptr);
  for (const std::string& name : WindowImageNames()) EXPECT_NE(library->Fetch(name), nullptr) << name;
  // Names match without regard to case: BACKGROUND finds the background picture.
  const std::unique_ptr<Image> background = library->Fetch("BACKGROUND");
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->Width(), 821);
  EXPECT_EQ(background->Height(), 627);
  // Rounded corners: the corner pixel is transparent, the middle opaque.
  EXPECT_EQ(background->Pixel(0, 0) >> 24, 0u);
  EXPECT_EQ(background->Pixel(410, 300) >> 24, 0xFFu);
  const std::unique_ptr<Image> zone = library->Fetch("zone_normal");
  // The zone button picture must be smaller than 156 by 42 pixels.
  EXPECT_LT(zone->Width(), 156);
  EXPECT_LT(zone->Height(), 42);
  EXPECT_EQ(library->Fetch("no_such_picture"), nullptr);
}

TEST(SkinLibraryTest, TestSkinsLoadAsTheWindowWouldLoadThem) {
  struct Case {
    const char* skin;
    std::string stopped_at;
  };
  // stopped_at names the stop picture a test skin lacks. bg900 and tall_arrows have all their
  // pictures.
  for (const Case& c : {Case{"bg900", ""}, Case{"no_rcd_bg", "rcd_bg"}, Case{"no_voice_close", "cb_voice_close"},
                        Case{"tall_arrows", ""}}) {
    const std::unique_ptr<SkinLibrary> library = OpenOrFail(test::TestSkin(c.skin));
    ASSERT_NE(library, nullptr);
    const SkinImageSet set = LoadSkinImages(*library);
    EXPECT_EQ(set.stopped_at, c.stopped_at) << c.skin;
    ASSERT_NE(set.background, nullptr) << c.skin;
  }
  const SkinImageSet wide = LoadSkinImages(*OpenOrFail(test::TestSkin("bg900")));
  EXPECT_EQ(wide.background->Width(), 900);
  EXPECT_EQ(wide.background->Height(), 600);
  const SkinImageSet no_panel = LoadSkinImages(*OpenOrFail(test::TestSkin("no_rcd_bg")));
  // btn_start_normal comes after rcd_bg in the fetch order, so once rcd_bg stops loading it is
  // never asked for.
  EXPECT_EQ(no_panel.start.state[0], nullptr);
  const SkinImageSet no_voice = LoadSkinImages(*OpenOrFail(test::TestSkin("no_voice_close")));
  EXPECT_EQ(no_voice.voice.state[2], nullptr);
  // The enter_game pictures are fetched before cb_voice_close, so they are still loaded.
  EXPECT_NE(no_voice.enter_game.state[0], nullptr);
  const SkinImageSet tall = LoadSkinImages(*OpenOrFail(test::TestSkin("tall_arrows")));
  // Twice the top arrow's height must exceed 81, which means the arrow is at least 41 pixels tall.
  EXPECT_GT(tall.scrollbar.top_arrow.state[0]->Height() * 2, 81);
}

TEST(SkinLibraryTest, OpenSaysWhyALibraryCannotServe) {
  test::TempFolder folder;
  test::WriteFile(folder / "text.dll", "not a shared object");
  struct Case {
    std::string path;
    std::string error_part;
  };
  const Case cases[] = {
      {folder / "missing.dll", "no file"},
      {test::kNoExportLibrary, "no export LoadGPImageFromRes"},
      {folder / "text.dll", "text.dll"},  // the loader's own words name the file
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(SkinLibrary::Open(c.path, &error), nullptr) << c.path;
    // Each message is checked for a fragment only, not its full text.
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
  }
}

TEST(SkinLibraryTest, ExportRefusesOtherResourceTypesAndNoName) {
  const std::unique_ptr<SharedLibrary> library = SharedLibrary::Load(test::kDefaultSkin, nullptr);
  ASSERT_NE(library, nullptr);
  // The raw exports are taken by name and cast to the skin load and free function types, bypassing
  // SkinLibrary.
  auto* load = reinterpret_cast<SkinLoadImageFunction>(library->Export(kSkinLoadImageExport));
  auto* free = reinterpret_cast<SkinFreeImageFunction>(library->Export(kSkinFreeImageExport));
  ASSERT_NE(load, nullptr);
  ASSERT_NE(free, nullptr);
  // Only kSkinResourceType is served. Another type, or a null name, gives null.
  EXPECT_EQ(load("background", 3), nullptr);
  EXPECT_EQ(load(nullptr, kSkinResourceType), nullptr);
  SkinLibraryImage* image = load("Background", kSkinResourceType);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 821);
  // The top-left pixel is fully transparent, just as through Fetch.
  EXPECT_EQ(image->pixels[0] >> 24, 0u);
  free(image);
  // The free export must also accept null.
  free(nullptr);
}

TEST(SkinLibraryTest, LoadSkinLibraryNeedsALibraryWithABackground) {
  struct Case {
    std::string library;  // copied into the program folder as imgdata.dll; empty: none
    bool loads;
  };
  const Case cases[] = {{test::kDefaultSkin, true},
                        {test::TestSkin("no_background"), false},
                        {test::kNoExportLibrary, false},
                        {"", false}};
  for (const Case& c : cases) {
    test::TempFolder folder;
    // An empty entry leaves the program folder without any imgdata.dll.
    if (!c.library.empty()) {
      ASSERT_TRUE(CopyFileOverwrite(c.library, folder / "imgdata.dll"));
    }
    EXPECT_EQ(LoadSkinLibrary(folder.Path()) != nullptr, c.loads) << c.library;
  }
}

}  // namespace
}  // namespace corvane
