/*
 * Builds the window's face from the skin. The skin pictures are loaded once: the controls get
 * theirs, and the window keeps the rest in images_. Each recomposition draws the background, the
 * zone panel, the zone status, the controls and the hint onto a new image the size of the
 * background, then pushes it to the screen window. The first face shown also centres and shows the
 * screen window. A face that cannot be made stops both timers, shows a box and ends the
 * application.
 */
#include "window/bg_form.h"

#include "gfx/canvas.h"

namespace corvane {
namespace {

// Where the zone panel's background goes on the face.
constexpr float kZonePanelLeft = 70;
constexpr float kZonePanelTop = 180;

}  // namespace

void TBGForm::LoadSkinImages() {
  // Without a skin library nothing loads and images_loaded_ stays false, so each later Recompose
  // or CreateZoneButtons tries again.
  if (!skin_library_) return;
  // Set first, so a partial load is never repeated.
  images_loaded_ = true;
  LauncherControls& c = controls_;
  const SkinnedControls skinned{c.ZrStart,
                                c.ZrPTotal,
                                c.ZrCurrent,
                                c.ZrClose,
                                {&c.ZrBtn1, &c.ZrBtn2, &c.ZrBtn3, &c.ZrBtn4},
                                c.picCurSelSrvBk,
                                c.picLstSelSrvBk,
                                c.btnSelServer,
                                c.ZrScrollbar,
                                c.Zrmin,
                                c.picCurSelSrv,
                                c.picLstSelSrv,
                                c.picGodGirl,
                                c.btnEnterGame,
                                c.cbVoice};
  // The placement gives the skinned controls their pictures, and its result replaces images_.
  images_ = PlaceSkinImages(corvane::LoadSkinImages(*skin_library_), skinned);
}

void TBGForm::Recompose() {
  if (!images_loaded_) LoadSkinImages();
  // The skin load above still runs, but no face is composed while the window is hidden, minimised
  // or has no screen window.
  if (hidden_ || !screen_ || screen_->IsMinimised()) return;
  const std::unique_ptr<Image> face = ComposeFace();
  // A null face (no background, or an image that could not be made) ends the application.
  if (!face) return CompositionFailed();
  screen_->PushFace(FaceView{face->Width(), face->Height(), face->Pixels()});
  if (context_.hooks.face) context_.hooks.face(*face);
  // Only the first face moves and shows the window, so later faces leave its position alone.
  if (!face_shown_) ShowFirstFace(*face);
}

// The window is always the background's size.
std::unique_ptr<Image> TBGForm::ComposeFace() const {
  if (!images_.background) return nullptr;
  std::unique_ptr<Image> face = Image::Create(images_.background->Width(), images_.background->Height());
  if (!face) return nullptr;
  Canvas canvas(*face);
  canvas.DrawImage(*images_.background, 0, 0);
  // Later draws cover earlier ones: the background, then the panel at (70, 180), the zone status,
  // the controls and the hint last.
  if (images_.zone_panel) canvas.DrawImage(*images_.zone_panel, kZonePanelLeft, kZonePanelTop);
  // In the progress layout the news page covers the panel.
  if (zone_panel_opened_ && zone_panel_) zone_panel_->DrawZoneStatus(canvas, *servers_, images_);
  host_.PaintControls(canvas);
  hint_.Draw(canvas, face->Width());
  return face;
}

// Centred on the screen for the face's own size, then shown.
void TBGForm::ShowFirstFace(const Image& face) {
  face_shown_ = true;
  const PixelSize screen = context_.system.ScreenSize();
  // Integer halves of the spare room, e.g. a 1920x1080 screen and an 800x600 face give (560, 240).
  screen_->Move({(screen.width - face.Width()) / 2, (screen.height - face.Height()) / 2});
  screen_->Show();
}

void TBGForm::CompositionFailed() {
  // Both timers stop before the box, so no tick composes again while it is up.
  window_.KillTimer(kRunTimerId);
  window_.KillTimer(kUpdateTimerId);
  ShowBox("显示驱动初始化失败！", "启动错误", MessageBoxIcon::kWarning);
  EndApplication();
}

}  // namespace corvane
