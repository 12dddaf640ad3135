#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "gfx/canvas.h"
#include "gfx/image.h"

namespace corvane::art {

// Straight (not premultiplied) 0xAARRGGBB colours.
using Colour = uint32_t;

Colour Mix(Colour from, Colour to, float t);
Colour Fade(Colour colour, float alpha);  // alpha scaled by the factor

// The colour of a shape at a pixel centre.
using Shader = std::function<Colour(float x, float y)>;
Shader Solid(Colour colour);
Shader VerticalGradient(float top, float bottom, Colour top_colour, Colour bottom_colour);
Shader RadialGradient(float centre_x, float centre_y, float radius, Colour inner, Colour outer);

// Signed distance to a shape's edge: negative inside. Shapes are anti-aliased over one pixel.
using Distance = std::function<float(float x, float y)>;
Distance RoundedBox(RectF box, float radius);
Distance Ring(Distance shape, float width);  // a band of the given width along the edge
Distance Segment(float x0, float y0, float x1, float y1, float half_width);
Distance Triangle(float ax, float ay, float bx, float by, float cx, float cy);
Distance Union(Distance a, Distance b);

// Paints the shape source-over into the image within the bounds.
void Fill(Image& image, RectF bounds, const Distance& shape, const Shader& shader);

// One line of text (UTF-8) in the face the skin uses, centred in the rectangle unless told.
void Text(Image& image, std::string_view utf8, RectF box, int points, Colour colour, bool bold,
          TextAlign horizontal = TextAlign::kCenter);

}  // namespace corvane::art
