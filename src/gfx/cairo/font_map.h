#pragma once

#include <pango/pango.h>

namespace corvane {

// The process's font map: the system's fontconfig set-up plus aliases that send the Windows
// face names the skin uses ("宋体", "微软雅黑" and their English names) to the CJK font that the
// install script brings, so text looks the same on every machine. Made on first use.
PangoFontMap* SharedFontMap();

}  // namespace corvane
