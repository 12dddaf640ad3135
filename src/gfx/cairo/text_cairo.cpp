/*
 * Draws one line of UTF-16 text into a cairo context with Pango. DrawTextLine cuts the text at its
 * first NUL and converts it to UTF-8, then builds a fresh Pango context from the shared font map
 * on every call and gives it fixed font options. It lays the text out as a single paragraph as
 * wide as the rectangle, ellipsized at the end, and places it vertically from its logical height.
 * It then paints it under a clip to the rectangle. The helpers map TextAlign to Pango's horizontal
 * alignment and to a vertical offset, and turn a FontSpec into a font description sized in
 * absolute pixels.
 */
#include "gfx/cairo/text_cairo.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <memory>
#include <string>

#include "gfx/cairo/font_map.h"
#include "gfx/cairo/image_surface.h"
#include "platform/codepage.h"

namespace corvane {
namespace {

// Drops one reference. The context and layout made below come with one owned reference each, which
// this handle gives back.
struct GObjectRelease {
  void operator()(void* object) const { g_object_unref(object); }
};
template <typename T>
using GObjectHandle = std::unique_ptr<T, GObjectRelease>;

struct FontDescriptionRelease {
  void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
};
struct FontOptionsRelease {
  void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
};

// Grey anti-aliasing with light hinting, whatever the machine's own font settings say.
void SetFixedFontOptions(PangoContext* context) {
  std::unique_ptr<cairo_font_options_t, FontOptionsRelease> options(cairo_font_options_create());
  cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_SLIGHT);
  // With metrics unhinted, glyph advances are not snapped to whole pixels, so text widths do not
  // change with hinting.
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options.get());
}

PangoAlignment PangoAlignmentOf(TextAlign align) {
  switch (align) {
    case TextAlign::kNear:
      return PANGO_ALIGN_LEFT;
    case TextAlign::kCenter:
      return PANGO_ALIGN_CENTER;
    case TextAlign::kFar:
      return PANGO_ALIGN_RIGHT;
  }
  // Reached only for a value outside the three enumerators.
  return PANGO_ALIGN_LEFT;
}

// free_height is the rectangle's height less the text's height, and it may be negative when the
// text is taller. For example, with a height of 20 and text 14 high, centring gives 3 and kFar
// gives 6.
double VerticalOffset(TextAlign align, double free_height) {
  switch (align) {
    case TextAlign::kNear:
      return 0;
    case TextAlign::kCenter:
      return free_height / 2;
    case TextAlign::kFar:
      return free_height;
  }
  return 0;
}

void SetFont(PangoLayout* layout, const FontSpec& font) {
  std::unique_ptr<PangoFontDescription, FontDescriptionRelease> description(pango_font_description_new());
  pango_font_description_set_family(description.get(), font.face.c_str());
  // Absolute size in Pango units: 9 points gives 12 pixels, which is 12 × 1024 = 12288.
  pango_font_description_set_absolute_size(description.get(), FontPixelHeight(font.point_size) * PANGO_SCALE);
  pango_font_description_set_weight(description.get(), font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, description.get());
}

// The text up to its first NUL, as a zero-terminated text would end there.
std::string Utf8Line(std::u16string_view text) {
  // With no NUL, find returns npos and substr keeps the whole text.
  return WideToUtf8(text.substr(0, text.find(u'\0')));
}

}  // namespace

void DrawTextLine(cairo_t* context, std::u16string_view text, RectF layout, const TextStyle& style) {
  const std::string utf8 = Utf8Line(text);
  // Written as negations so that a NaN side is refused too.
  if (utf8.empty() || !(layout.width > 0) || !(layout.height > 0)) return;
  GObjectHandle<PangoContext> pango(pango_font_map_create_context(SharedFontMap()));
  // Brings the cairo context's transform into the Pango context, so the layout is measured as it
  // will be drawn.
  pango_cairo_update_context(context, pango.get());
  SetFixedFontOptions(pango.get());
  GObjectHandle<PangoLayout> line(pango_layout_new(pango.get()));
  // Newlines stay inside the one line instead of starting new paragraphs.
  pango_layout_set_single_paragraph_mode(line.get(), TRUE);
  // The base direction is not taken from the text, so left and right alignment stay as chosen even
  // for right-to-left text.
  pango_layout_set_auto_dir(line.get(), FALSE);
  pango_layout_set_text(line.get(), utf8.data(), static_cast<int>(utf8.size()));
  SetFont(line.get(), style.font);
  // Floored in Pango units, so the layout never gets wider than the rectangle: 100.5 pixels gives
  // 102912.
  pango_layout_set_width(line.get(), static_cast<int>(std::floor(layout.width * PANGO_SCALE)));
  pango_layout_set_ellipsize(line.get(), PANGO_ELLIPSIZE_END);
  pango_layout_set_alignment(line.get(), PangoAlignmentOf(style.horizontal));

  PangoRectangle logical;
  pango_layout_get_pixel_extents(line.get(), nullptr, &logical);
  // Example: y 10, height 20, a 15-pixel line centred gives a top of 12.5, which is drawn at 13
  // after rounding.
  const double top = layout.y + VerticalOffset(style.vertical, layout.height - logical.height);

  // Save and restore confine the clip and the source colour to this call.
  cairo_save(context);
  cairo_rectangle(context, layout.x, layout.y, layout.width, layout.height);
  cairo_clip(context);
  SetStraightColour(context, style.argb);
  // The origin is rounded to whole pixels. Horizontal alignment inside the width is left to Pango.
  cairo_move_to(context, std::round(layout.x), std::round(top));
  pango_cairo_show_layout(context, line.get());
  cairo_restore(context);
}

}  // namespace corvane
