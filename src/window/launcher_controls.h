#pragma once

#include "controls/control_host.h"
#include "controls/zr_button.h"
#include "controls/zr_label.h"
#include "controls/zr_picture.h"
#include "controls/zr_progress.h"
#include "controls/zr_scrollbar.h"

namespace corvane {

// The launcher window's skinned controls, made on its host in the order declared here, which is
// also the order they are painted in (later ones over earlier ones). Each starts with the
// geometry and properties it has before ArrangeControls.
struct LauncherControls {
  explicit LauncherControls(ControlHost& host);

  TZrPicture& picCurSelSrvBk;
  TZrPicture& picCurSelSrv;
  TZrPicture& picLstSelSrvBk;
  TZrPicture& picLstSelSrv;
  TZrPicture& picGodGirl;
  TZrButton& ZrStart;
  TZrProgress& ZrPTotal;
  TZrButton& ZrClose;
  TZrButton& ZrBtn1;
  TZrButton& ZrBtn2;
  TZrButton& ZrBtn3;
  TZrButton& ZrBtn4;
  TZrProgress& ZrCurrent;
  TZrLabel& LBStatus;
  TZrLabel& lbCurSelSrv;
  TZrButton& btnSelServer;
  TZrScrollbar& ZrScrollbar;
  TZrButton& Zrmin;
  TZrButton& ZrBtn5;
  TZrButton& ZrBtn6;
  TZrLabel& lbLstSelSrv;
  TZrButton& btnEnterGame;
  TZrLabel& lbUpdatePrompt;
  TZrCheckBox& cbVoice;
};

// The fixed geometry and start state of the first run-timer tick: bounds, the prompt
// "正在检查更新", the start button and the decoration disabled, and the current-server frame,
// the select-server button and the scroll bar hidden.
void ArrangeControls(LauncherControls& controls);

// Colours as the controls take them (0x00BBGGRR).
inline constexpr uint32_t kClWhite = 0x00FFFFFF;
inline constexpr uint32_t kClYellow = 0x0000FFFF;
inline constexpr uint32_t kStatusGrey = 0x00C0C0C0;

}  // namespace corvane
