#pragma once

#include <cairo.h>

#include <string_view>

#include "gfx/canvas.h"

namespace corvane {

// One line of text into the layout rectangle, clipped to it, ending in an ellipsis when cut.
void DrawTextLine(cairo_t* context, std::u16string_view text, RectF layout, const TextStyle& style);

}  // namespace corvane
