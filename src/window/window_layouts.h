#pragma once

#include "window/launcher_controls.h"

namespace corvane {

// The three arrangements of the launcher window's controls. The news view's part of each is the
// window's; the zone buttons are not touched.
enum class WindowLayout { kProgress, kZone, kUpdating };

const char* LayoutName(WindowLayout layout);

void ShowProgressLayout(LauncherControls& controls);
void ShowZoneLayout(LauncherControls& controls);
void ShowUpdatingLayout(LauncherControls& controls);

}  // namespace corvane
