#include "gfx/cairo/font_map.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

namespace corvane {
namespace {

// "prefer" puts our font ahead of a real SimSun or YaHei too, for the same look everywhere.
constexpr const char* kFaceAliases = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="strong"><family>宋体</family><prefer><family>WenQuanYi Micro Hei</family></prefer></alias>
  <alias binding="strong"><family>SimSun</family><prefer><family>WenQuanYi Micro Hei</family></prefer></alias>
  <alias binding="strong"><family>微软雅黑</family><prefer><family>WenQuanYi Micro Hei</family></prefer></alias>
  <alias binding="strong"><family>Microsoft YaHei</family><prefer><family>WenQuanYi Micro Hei</family></prefer></alias>
</fontconfig>
)";

PangoFontMap* CreateFontMap() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (config != nullptr) {
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFaceAliases), FcFalse);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
    FcConfigDestroy(config);  // the font map holds its own reference
  }
  return map;
}

}  // namespace

PangoFontMap* SharedFontMap() {
  static PangoFontMap* const map = CreateFontMap();
  return map;
}

}  // namespace corvane

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps its patterns through offsets instead of pointers, so the leak checker takes
// the font caches that pango and cairo hold for the whole run as lost.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
