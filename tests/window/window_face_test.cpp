// The launcher window's face, its screen window and its start-up failures.
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "gfx/png.h"
#include "launcher/single_instance.h"
#include "platform/codepage.h"
#include "support/http_test_responses.h"
#include "support/temp_folder.h"
#include "ui/messages.h"
#include "ui/post_message.h"
#include "window/window_fixture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

class WindowFaceTest : public test::WindowTest {
protected:
  // Installs every file of the test game into the client folder and passes "0" to SetUpdateNow.
  // The layout test instead passes "1" and sees the updating layout.
  void InstallAll() {
    for (const test::TreeFile& file : test::WindowTestGame()) site_.Install(file.path, file.content);
    site_.SetUpdateNow("0");
  }
  // Dereferences the last screen without a check, so it may only be called once a screen is known
  // to exist.
  const HeadlessScreenRecord& Screen() const { return *system_.LastScreen(); }
};

TEST_F(WindowFaceTest, TheWindowAppearsCentredWithItsFirstFaceInTheBackgroundsSize) {
  InstallAll();
  StartWindow();
  ASSERT_NE(system_.LastScreen(), nullptr);
  EXPECT_EQ(Screen().class_name, "kv Launcher - YY");
  EXPECT_FALSE(Screen().visible) << "hidden until its face is ready";
  RunUntil([this] { return Screen().visible; });
  EXPECT_EQ(Screen().faces_pushed, 1);
  const PixelSize size = Screen().client_size;
  // The headless screen is 1920 × 1080, so with integer division the centred position is ((1920 −
  // 821) / 2, (1080 − 627) / 2) = (549, 226).
  EXPECT_EQ(size, (PixelSize{821, 627}));
  EXPECT_EQ(Screen().position, (PixelPoint{(1920 - size.width) / 2, (1080 - size.height) / 2}));
  RunUntilIdle();
  RunUntil([this] { return WideToUtf8(form_->Controls().LBStatus.WideText()).starts_with("100%"); });
  SaveFace("progress_latest");
  const std::unique_ptr<Image> face = LastFace();
  ASSERT_NE(face, nullptr);
  // The top byte of a pixel is its alpha: 0 at the corner and 0xFF at the centre.
  EXPECT_EQ(face->Pixel(0, 0) >> 24, 0u) << "the corner lets the desktop through";
  EXPECT_EQ(face->Pixel(size.width / 2, size.height / 2) >> 24, 0xFFu);
}

TEST_F(WindowFaceTest, EachLayoutIsComposedAndTheStartButtonOpensTheZones) {
  site_.SetUpdateNow("1");
  server_.SetHandler([folder = test::ServeFolder(site_.Tree())](const test::HttpTestRequest& request) {
    // Every request except /update.json is held for 300 ms, so the updating layout stays up long
    // enough to be waited for and saved.
    if (request.target != "/update.json") std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return folder(request);
  });
  StartWindow();
  RunUntil([this] { return form_->Layout() == WindowLayout::kUpdating && Screen().visible; });
  RunUntil([this] { return !form_->Controls().LBStatus.WideText().empty(); });
  SaveFace("updating");
  RunUntil([this] { return Traced("result 1 mode 0") && !form_->UpdateRunning(); });
  RunUntil([this] { return WideToUtf8(form_->Controls().LBStatus.WideText()).starts_with("100%"); });
  SaveFace("progress_after_update");
  // The start button sits at (620, 475); the move test finds that a press at the same point starts
  // no drag.
  Click(620, 475);
  RunUntil([this] { return form_->Layout() == WindowLayout::kZone; });
  SaveFace("zone");
  EXPECT_FALSE(form_->Controls().ZrPTotal.Visible());
  EXPECT_FALSE(form_->Controls().lbUpdatePrompt.Visible());
}

TEST_F(WindowFaceTest, APressOnTheFaceOutsideTheControlsMovesTheWindow) {
  InstallAll();
  StartWindow();
  RunUntilIdle();
  struct Case {
    int x;
    int y;
    int drags;
  };
  // A press on bare face at (300, 300) or near the left edge starts one move drag, while a press
  // on the start button starts none.
  const Case cases[] = {{300, 300, 1}, {620, 475, 0}, {5, 300, 1}};
  for (const Case& c : cases) {
    const int before = Screen().move_drags;
    PostMessage(form_->Handle(), WM_LBUTTONDOWN, 0, PointParam(c.x, c.y));
    PostMessage(form_->Handle(), WM_LBUTTONUP, 0, PointParam(c.x, c.y));
    loop_.PumpPending();
    EXPECT_EQ(Screen().move_drags - before, c.drags) << c.x << "," << c.y;
  }
}

TEST_F(WindowFaceTest, AMinimisedWindowDrawsNothingAndIsRedrawnWhenRestored) {
  InstallAll();
  StartWindow();
  RunUntilIdle();
  loop_.PumpPending();
  const int before = Screen().faces_pushed;
  // While the window is minimised, a recompose request pushes no face and raises no box. Restoring
  // it must then push exactly one face.
  system_.SetMinimisedByUser(true);
  PostMessage(form_->Handle(), WM_RECOMPOSE, 0, 0);
  loop_.PumpPending();
  EXPECT_EQ(Screen().faces_pushed, before);
  EXPECT_TRUE(system_.Boxes().empty());
  system_.SetMinimisedByUser(false);
  loop_.PumpPending();
  EXPECT_EQ(Screen().faces_pushed, before + 1) << "what changed meanwhile is shown";
}

TEST_F(WindowFaceTest, ALaterStartRestoresAMinimisedWindowAndRaisesAShownOne) {
  InstallAll();
  // The process id keeps this instance name apart from other test runs.
  const std::string name = "corvane-test-" + std::to_string(::getpid()) + "-window";
  std::unique_ptr<SingleInstance> instance = SingleInstance::Claim(name);
  ASSERT_NE(instance, nullptr);
  StartWindow();
  instance->ForwardShowRequestsTo(form_->Handle());
  RunUntilIdle();
  struct Case {
    bool minimised;
    int presents;  // added by the request
  };
  // Claim returns null while the name is held. The request it forwards restores a minimised window
  // without a new present, presents a shown window once more, and pushes the face again either
  // way.
  for (const Case c : {Case{true, 0}, Case{false, 1}, Case{true, 0}}) {
    SCOPED_TRACE(c.minimised ? "minimised" : "shown");
    system_.SetMinimisedByUser(c.minimised);
    Settle();
    const int presents = Screen().presents;
    const int faces = Screen().faces_pushed;
    ASSERT_EQ(SingleInstance::Claim(name), nullptr);
    // Waits for either counter to move, since a restore changes only faces_pushed.
    RunUntil([&] { return Screen().presents != presents || Screen().faces_pushed != faces; });
    Settle();
    EXPECT_FALSE(Screen().minimised);
    EXPECT_TRUE(Screen().visible);
    EXPECT_EQ(Screen().presents - presents, c.presents);
    EXPECT_GT(Screen().faces_pushed, faces) << "the face is drawn again";
  }
}

TEST_F(WindowFaceTest, WithoutTheSkinLibraryABoxSaysSoAndTheApplicationEnds) {
  // Without imgdata.dll the window must stop before making a screen: one error box, one end
  // request, and gameclient.ini never written.
  std::filesystem::remove(site_.Folder() + "imgdata.dll");
  StartWindow();
  ASSERT_EQ(system_.Boxes().size(), 1u);
  EXPECT_EQ(AnsiToUtf8(system_.Boxes()[0].text), "资源文件丢失，请重新安装游戏！");
  EXPECT_EQ(AnsiToUtf8(system_.Boxes()[0].caption), "《Quellmar》运行错误");
  EXPECT_EQ(system_.Boxes()[0].icon, MessageBoxIcon::kError);
  EXPECT_EQ(system_.EndRequests(), 1);
  EXPECT_TRUE(form_->Ending());
  EXPECT_EQ(system_.LastScreen(), nullptr) << "no window was made";
  EXPECT_FALSE(std::filesystem::exists(site_.Folder() + "gameclient.ini")) << "nothing else ran";
}

TEST(WindowHooks, TheTraceFileAndTheFacesFolderReceiveWhatTheWindowReports) {
  test::TempFolder folder;
  const WindowHooks hooks = FileWindowHooks(folder / "trace.txt", folder / "faces");
  // The test creates the faces folder itself before the first face is written.
  std::filesystem::create_directories(folder / "faces");
  hooks.trace("layout progress");
  hooks.trace("prompt 最新版本");
  const std::unique_ptr<Image> face = Image::Create(3, 2);
  // In a 3 × 2 image, index 4 is row 1, column 1, which is read back below as Pixel(1, 1).
  face->Pixels()[4] = 0xFF00FF00u;
  hooks.face(*face);
  hooks.face(*face);
  EXPECT_EQ(test::ReadFile(folder / "trace.txt"), "layout progress\nprompt 最新版本\n");
  // Faces are numbered from face-0001.png, so the second call wrote face-0002.png.
  const std::unique_ptr<Image> second = LoadPngFile(folder / "faces/face-0002.png");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Pixel(1, 1), 0xFF00FF00u);
  EXPECT_TRUE(std::filesystem::exists(folder / "faces/face-0001.png"));
  // Empty paths give empty functions for both hooks.
  const WindowHooks none = FileWindowHooks("", "");
  EXPECT_FALSE(none.trace);
  EXPECT_FALSE(none.face);
}

}  // namespace
}  // namespace corvane
