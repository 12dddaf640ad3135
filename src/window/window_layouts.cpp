/*
 * Switches the launcher window between its three layouts by setting the visibility and enabled
 * state of its controls. Each Show function sets only some controls. The rest keep whatever the
 * previous layout or ArrangeControls left, so the outcome depends on the order in which layouts
 * were shown.
 */
#include "window/window_layouts.h"

#include "platform/codepage.h"

namespace corvane {
namespace {

void SetServerPanelVisible(LauncherControls& c, bool visible) {
  TZrControl* const panel[] = {&c.picCurSelSrvBk, &c.picLstSelSrvBk, &c.picCurSelSrv,
                               &c.picLstSelSrv,   &c.lbCurSelSrv,    &c.lbLstSelSrv};
  for (TZrControl* control : panel) control->SetVisible(visible);
}

void SetProgressVisible(LauncherControls& c, bool visible) {
  c.ZrPTotal.SetVisible(visible);
  c.ZrCurrent.SetVisible(visible);
}

void ShowStatusLine(LauncherControls& c) {
  c.LBStatus.SetVisible(true);
  c.LBStatus.SetFontColor(kStatusGrey);
}

}  // namespace

const char* LayoutName(WindowLayout layout) {
  switch (layout) {
    case WindowLayout::kProgress:
      return "progress";
    case WindowLayout::kZone:
      return "zone";
    case WindowLayout::kUpdating:
      return "updating";
  }
  // Reached only for a value outside the enum, which gets an empty name.
  return "";
}

// Leaves lbUpdatePrompt as it was; only the zone layout hides it.
void ShowProgressLayout(LauncherControls& c) {
  SetServerPanelVisible(c, false);
  c.btnEnterGame.SetVisible(false);
  c.btnSelServer.SetVisible(false);
  c.picGodGirl.SetVisible(true);
  c.ZrStart.SetVisible(true);
  c.ZrStart.SetEnabled(true);
  ShowStatusLine(c);
  SetProgressVisible(c, true);
}

void ShowZoneLayout(LauncherControls& c) {
  SetServerPanelVisible(c, true);
  c.btnEnterGame.SetVisible(true);
  c.btnSelServer.SetVisible(false);
  c.picGodGirl.SetVisible(false);
  c.ZrStart.SetVisible(false);
  c.ZrStart.SetEnabled(false);
  c.LBStatus.SetVisible(false);
  c.lbUpdatePrompt.SetVisible(false);
  SetProgressVisible(c, false);
}

// Only disables ZrStart; it does not change the visibility of ZrStart, btnEnterGame or picGodGirl.
void ShowUpdatingLayout(LauncherControls& c) {
  SetServerPanelVisible(c, false);
  c.btnSelServer.SetVisible(false);
  c.ZrStart.SetEnabled(false);
  ShowStatusLine(c);
  c.lbUpdatePrompt.SetVisible(true);
  c.lbUpdatePrompt.SetWideText(Utf8ToWide("正在更新"));
  SetProgressVisible(c, true);
}

}  // namespace corvane
