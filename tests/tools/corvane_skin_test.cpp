/*
 * Runs the tool's skin command on the default skin library: unpacking its pictures to a folder,
 * packing a folder back into a library and drawing a preview sheet. The first test chains the
 * three steps, with one extra picture that pack keeps under a warning. The second lists faults
 * with their exit codes and messages, and checks that a failed pack leaves no library behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "gfx/png.h"
#include "platform/fs.h"
#include "support/temp_folder.h"
#include "tools/run_tool.h"

namespace corvane {
namespace {

using test::RunTool;
using test::TempFolder;
using test::ToolRun;
using ::testing::HasSubstr;

const std::string kDefaultSkin = CORVANE_SKIN_LIBRARY;

// Counts entries at the top level only, folders included; a default-constructed iterator is the
// end.
size_t FileCount(const std::string& folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(CorvaneSkin, UnpackPackAndPreviewTheDefaultSkin) {
  TempFolder dir;
  const ToolRun unpack = RunTool({"skin", "unpack", kDefaultSkin, dir / "pictures"}, dir.Path());
  ASSERT_EQ(unpack.exit_code, 0) << unpack.err;
  EXPECT_THAT(unpack.out, HasSubstr("58 pictures written"));
  EXPECT_EQ(FileCount(dir / "pictures"), 58u);

  // A valid picture under a name the window does not use, to show that pack keeps it and warns.
  test::WriteFile(dir / "pictures/extra_logo.png", test::ReadFile(dir / "pictures/icon_new.png"));
  const ToolRun pack = RunTool({"skin", "pack", dir / "pictures", dir / "imgdata.dll"}, dir.Path());
  ASSERT_EQ(pack.exit_code, 0) << pack.err;
  // The warning goes to the error stream, yet pack still exits with 0.
  EXPECT_THAT(pack.err, HasSubstr("extra_logo.png: not a picture the window uses; kept"));

  const ToolRun preview = RunTool({"skin", "preview", dir / "imgdata.dll", dir / "sheet.png"}, dir.Path());
  ASSERT_EQ(preview.exit_code, 0) << preview.err;
  const std::unique_ptr<Image> sheet = LoadPngFile(dir / "sheet.png");
  ASSERT_NE(sheet, nullptr);
  EXPECT_GT(sheet->Height(), 627);  // the background and the 58 others below it
}

TEST(CorvaneSkin, FaultsAreNamed) {
  TempFolder dir;
  CreateFolders(dir / "broken");
  // Starts with the PNG signature, then holds no picture data.
  test::WriteFile(dir / "broken/background.png", "\x89PNG\r\n\x1a\n and then nothing");
  test::WriteFile(dir / "notes.txt", "not a library");
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string message;
  };
  // Faults in the files exit with 1; a pack given no output and an unknown action are usage
  // errors, which exit with 2.
  const Case cases[] = {
      {{"skin", "unpack", dir / "missing.dll", dir / "out"}, 1, "not a skin library: there is no file"},
      {{"skin", "preview", CORVANE_NO_EXPORT_LIBRARY, dir / "out.png"}, 1, "has no export LoadGPImageFromRes"},
      {{"skin", "unpack", dir / "notes.txt", dir / "out"}, 1, "notes.txt: not a skin library"},
      {{"skin", "pack", dir / "broken", dir / "new.dll", "--base", kDefaultSkin}, 1,
       "background.png: does not decode as a PNG picture"},
      {{"skin", "pack", dir / "broken"}, 2, "usage: corvane skin"},
      {{"skin", "squash", dir / "a", dir / "b"}, 2, "unknown action squash"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.args, dir.Path());
    EXPECT_EQ(run.exit_code, c.exit_code) << c.message;
    EXPECT_THAT(run.err, HasSubstr(c.message));
  }
  // The failed pack with --base must not leave a partial library.
  EXPECT_FALSE(FileExists(dir / "new.dll"));
}

}  // namespace
}  // namespace corvane
