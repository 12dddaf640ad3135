/*
 * Checks loading glyph pictures from PNG files: a button cuts a four-frame strip into its state
 * pictures, and a progress bar keeps a glyph name only when a picture loaded. It also checks that
 * LoadGlyphFile finds a bare name in the program folder when it is not found from the working
 * folder. SaveStrip writes the files, and each frame's colour shows where it was cut.
 */
#include "controls/glyph_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "control_fixtures.h"
#include "controls/zr_button.h"
#include "controls/zr_progress.h"
#include "gfx/png.h"
#include "platform/fs.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

constexpr uint32_t kFrameColors[] = {0xFF110000, 0xFF002200, 0xFF000033, 0xFF444444};

// A strip of four frames side by side, frame i filled with kFrameColors[i].
void SaveStrip(const std::string& path, int frame_width, int height) {
  // Frame i spans columns i×frame_width to (i+1)×frame_width − 1, so x / frame_width picks its
  // colour.
  std::unique_ptr<Image> strip = Image::Create(frame_width * 4, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < frame_width * 4; ++x) strip->Row(y)[static_cast<size_t>(x)] = kFrameColors[x / frame_width];
  }
  ASSERT_TRUE(SavePngFile(*strip, path));
}

TEST(ButtonGlyphFile, A120By30StripGivesFour30By30Frames) {
  test::TempFolder folder;
  SaveStrip(folder / "start.png", 30, 30);
  TZrButton button;
  button.SetButtonGlyph(folder / "start.png");
  EXPECT_EQ(button.ButtonGlyph(), folder / "start.png");
  for (int i = 0; i < 4; ++i) {
    const Image* frame = button.StateImage(i);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Width(), 30);
    EXPECT_EQ(frame->Height(), 30);
    EXPECT_EQ(frame->Pixel(0, 0), kFrameColors[i]);
    EXPECT_EQ(frame->Pixel(29, 29), kFrameColors[i]);
  }

  // The same name again loads nothing.
  const Image* before = button.StateImage(0);
  // The file now holds 10 px frames, so the unchanged pointer shows that the repeated name was not
  // reloaded.
  SaveStrip(folder / "start.png", 10, 10);
  button.SetButtonGlyph(folder / "start.png");
  EXPECT_EQ(button.StateImage(0), before);

  // A file that does not decode keeps the pictures and stores the name.
  test::WriteFile(folder / "broken.png", "not a picture");
  button.SetButtonGlyph(folder / "broken.png");
  EXPECT_EQ(button.ButtonGlyph(), folder / "broken.png");
  EXPECT_EQ(button.StateImage(0), before);
}

TEST(ButtonGlyphFile, ANameNotFoundBesideTheWorkingFolderIsLookedUpInTheProgramFolder) {
  // A random name keeps the file from clashing with others, and the assertion checks the
  // precondition that it is not found from the working folder.
  const std::string name = "glyph_test_" + std::to_string(std::random_device()()) + ".png";
  ASSERT_FALSE(FileExists(name)) << "the test needs a working folder other than the program folder";
  SaveStrip(ProgramFolder() + name, 5, 7);
  const std::unique_ptr<Image> found = LoadGlyphFile(name);
  // The file is removed before the assertions, so a failing one leaves nothing behind.
  RemoveFile(ProgramFolder() + name);
  ASSERT_NE(found, nullptr);
  // LoadGlyphFile returns the whole strip uncut, 4 × 5 = 20 px wide.
  EXPECT_EQ(found->Width(), 20);
  EXPECT_EQ(found->Height(), 7);
  // Once the file is removed the same name finds nothing, and neither does an empty name.
  EXPECT_EQ(LoadGlyphFile(name), nullptr);
  EXPECT_EQ(LoadGlyphFile(""), nullptr);
}

TEST(ProgressGlyphFile, StoresTheNameOnlyWhenAPictureWasLoaded) {
  test::TempFolder folder;
  SaveStrip(folder / "step.png", 2, 4);
  TZrProgress bar;
  // A missing file leaves StepGlyph empty and no step picture, whereas a button stores the name.
  bar.SetStepGlyph(folder / "missing.png");
  EXPECT_EQ(bar.StepGlyph(), "");
  EXPECT_EQ(bar.StepImage(), nullptr);
  bar.SetStepGlyph(folder / "step.png");
  EXPECT_EQ(bar.StepGlyph(), folder / "step.png");
  ASSERT_NE(bar.StepImage(), nullptr);
  // The step picture is the whole 2 × 4 = 8 px strip, not one frame.
  EXPECT_EQ(bar.StepImage()->Width(), 8);
  bar.SetBorderGlyph(folder / "step.png");
  bar.SetBkgGlyph(folder / "missing.png");
  EXPECT_NE(bar.BorderImage(), nullptr);
  EXPECT_EQ(bar.BkgGlyph(), "");
  EXPECT_EQ(bar.BackgroundImage(), nullptr);
}

}  // namespace
}  // namespace corvane
