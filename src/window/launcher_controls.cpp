/*
 * Creates the launcher's controls on a ControlHost and gives them their starting bounds, fonts and
 * visibility. ArrangeControls then sets a second set of positions and starting states, including
 * the start prompt and the disabled start button.
 */
#include "window/launcher_controls.h"

#include "platform/codepage.h"

namespace corvane {
namespace {

ControlFont StatusFont() {
  ControlFont font;
  // Only the colour is set; the rest keeps ControlFont's defaults.
  font.color = kClWhite;
  return font;
}

ControlFont ServerNameFont() {
  ControlFont font;
  font.face = "微软雅黑";
  font.size = 10;  // the nearest point size to 14 pixels at 96 dpi (13 pixels)
  font.bold = true;
  font.color = kClYellow;
  return font;
}

// Both bars start at a maximum of 100, disabled, in the status font.
void SetDesignProgress(TZrProgress& bar) {
  bar.SetMax(100);
  bar.SetEnabled(false);
  bar.SetFont(StatusFont());
}

}  // namespace

LauncherControls::LauncherControls(ControlHost& host)
    : picCurSelSrvBk(host.Create<TZrPicture>()),
      picCurSelSrv(host.Create<TZrPicture>()),
      picLstSelSrvBk(host.Create<TZrPicture>()),
      picLstSelSrv(host.Create<TZrPicture>()),
      picGodGirl(host.Create<TZrPicture>()),
      ZrStart(host.Create<TZrButton>()),
      ZrPTotal(host.Create<TZrProgress>()),
      ZrClose(host.Create<TZrButton>()),
      ZrBtn1(host.Create<TZrButton>()),
      ZrBtn2(host.Create<TZrButton>()),
      ZrBtn3(host.Create<TZrButton>()),
      ZrBtn4(host.Create<TZrButton>()),
      ZrCurrent(host.Create<TZrProgress>()),
      LBStatus(host.Create<TZrLabel>()),
      lbCurSelSrv(host.Create<TZrLabel>()),
      btnSelServer(host.Create<TZrButton>()),
      ZrScrollbar(host.Create<TZrScrollbar>()),
      Zrmin(host.Create<TZrButton>()),
      ZrBtn5(host.Create<TZrButton>()),
      ZrBtn6(host.Create<TZrButton>()),
      lbLstSelSrv(host.Create<TZrLabel>()),
      btnEnterGame(host.Create<TZrButton>()),
      lbUpdatePrompt(host.Create<TZrLabel>()),
      cbVoice(host.Create<TZrCheckBox>()) {
  // These keep the control's own width and height and only move it, e.g. picCurSelSrv to (95,
  // 440).
  picCurSelSrv.SetBounds(95, 440, picCurSelSrv.Width(), picCurSelSrv.Height());
  picLstSelSrvBk.SetBounds(296, 472, picLstSelSrvBk.Width(), picLstSelSrvBk.Height());
  picLstSelSrv.SetBounds(327, 440, picLstSelSrv.Width(), picLstSelSrv.Height());
  SetDesignProgress(ZrPTotal);
  SetDesignProgress(ZrCurrent);
  LBStatus.SetFont(StatusFont());
  lbUpdatePrompt.SetFont(StatusFont());
  lbCurSelSrv.SetBounds(102, 484, 145, 17);
  lbCurSelSrv.SetFont(ServerNameFont());
  lbLstSelSrv.SetBounds(342, 484, 145, 17);
  lbLstSelSrv.SetFont(ServerNameFont());
  // Only the height is fixed (81); the width stays the control's own.
  ZrScrollbar.SetBounds(744, 304, ZrScrollbar.Width(), 81);
  // Hidden at start; OnUpdateDone hides it again when a report run ends.
  Zrmin.SetVisible(false);
  ZrBtn5.SetBounds(656, 128, 60, 20);
  ZrBtn6.SetBounds(736, 128, 60, 20);
  btnEnterGame.SetBounds(568, 424, btnEnterGame.Width(), btnEnterGame.Height());
  cbVoice.SetBounds(344, 520, 114, 16);
}

void ArrangeControls(LauncherControls& c) {
  c.picCurSelSrvBk.SetBounds(52, 472, 212, 52);
  c.picGodGirl.SetBounds(560, 403, 186, 152);
  c.ZrStart.SetBounds(569, 424, 103, 102);
  c.ZrPTotal.SetBounds(50, 481, 422, 12);
  c.ZrPTotal.SetBorderOffset(15);
  c.ZrClose.SetBounds(766, 90, 36, 35);
  // Four link buttons, each 66x19 at top 100, at lefts 75, 189, 553 and 667.
  const int link_lefts[] = {75, 189, 553, 667};
  TZrButton* const links[] = {&c.ZrBtn1, &c.ZrBtn2, &c.ZrBtn3, &c.ZrBtn4};
  for (int i = 0; i < 4; ++i) links[i]->SetBounds(link_lefts[i], 100, 66, 19);
  c.ZrCurrent.SetBounds(50, 460, 422, 12);
  c.ZrCurrent.SetBorderOffset(15);
  c.LBStatus.SetBounds(50, 500, 446, 18);
  c.btnSelServer.SetBounds(633, 471, 126, 56);
  c.Zrmin.SetBounds(766, 146, 41, 43);
  c.lbUpdatePrompt.SetBounds(50, 440, 446, 18);
  c.lbUpdatePrompt.SetWideText(Utf8ToWide("正在检查更新"));
  c.picGodGirl.SetEnabled(false);
  // Disabled until a run ends (ShowReady) or a zone is selected with no run in progress.
  c.ZrStart.SetEnabled(false);
  // These three start hidden.
  c.picCurSelSrvBk.SetVisible(false);
  c.btnSelServer.SetVisible(false);
  c.ZrScrollbar.SetVisible(false);
}

}  // namespace corvane
