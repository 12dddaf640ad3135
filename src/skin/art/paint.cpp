/*
 * Rasterises the skin art. Shapes are signed-distance functions and colours come from shaders;
 * Fill samples both at each pixel centre, turns the distance into coverage over one pixel, and
 * blends source-over into a premultiplied image. The shape builders return closures that capture
 * their parameters by value, and Ring, Union and Triangle compose those closures into new shapes.
 * Mix and Fade work channel by channel on straight ARGB colours. Text hands one line to a Canvas
 * in a fixed face after converting it from UTF-8 to wide text.
 */
#include "skin/art/paint.h"

#include <algorithm>
#include <cmath>

#include "platform/codepage.h"

namespace corvane::art {
namespace {

float Channel(Colour colour, int shift) { return static_cast<float>((colour >> shift) & 0xFF); }

// Rounds to the nearest integer and clamps, so float overshoot such as 255.4 or -0.2 still lands
// in 0 to 255.
uint32_t Byte(float value) { return static_cast<uint32_t>(std::clamp(std::lround(value), 0L, 255L)); }

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

// Source-over of a straight colour with a coverage onto a premultiplied pixel.
void Blend(uint32_t& pixel, Colour colour, float coverage) {
  // The effective alpha is the colour's alpha times coverage: alpha 0x80 at coverage 0.5 gives
  // about 0.251.
  const float alpha = Channel(colour, 24) / 255.0f * coverage;
  const float keep = 1.0f - alpha;
  uint32_t out = Byte(alpha * 255.0f + Channel(pixel, 24) * keep) << 24;
  // Source colour channels are multiplied by alpha because the destination is premultiplied;
  // opaque red at full coverage leaves the pixel exactly 0xFFFF0000.
  for (int shift : {16, 8, 0}) out |= Byte(Channel(colour, shift) * alpha + Channel(pixel, shift) * keep) << shift;
  pixel = out;
}

}  // namespace

Colour Mix(Colour from, Colour to, float t) {
  // Clamping holds gradients at their end colours beyond their ends, outside a radial gradient's
  // radius for example.
  t = std::clamp(t, 0.0f, 1.0f);
  Colour out = 0;
  // Alpha is interpolated too: Mix(0xFF000000, 0xFFFFFFFF, 0.25) gives 63.75 per colour channel,
  // rounded to 64, so 0xFF404040.
  for (int shift : {24, 16, 8, 0}) out |= Byte(Channel(from, shift) + (Channel(to, shift) - Channel(from, shift)) * t) << shift;
  return out;
}

Colour Fade(Colour colour, float alpha) { return (colour & 0x00FFFFFF) | (Byte(Channel(colour, 24) * alpha) << 24); }

Shader Solid(Colour colour) {
  return [colour](float, float) { return colour; };
}

Shader VerticalGradient(float top, float bottom, Colour top_colour, Colour bottom_colour) {
  // The floor of 1 keeps a gradient whose top equals its bottom from dividing by zero.
  return [=](float, float y) { return Mix(top_colour, bottom_colour, (y - top) / std::max(bottom - top, 1.0f)); };
}

Shader RadialGradient(float centre_x, float centre_y, float radius, Colour inner, Colour outer) {
  return [=](float x, float y) { return Mix(inner, outer, Length(x - centre_x, y - centre_y) / radius); };
}

Distance RoundedBox(RectF box, float radius) {
  const float half_w = box.width / 2;
  const float half_h = box.height / 2;
  const float cx = box.x + half_w;
  const float cy = box.y + half_h;
  // The radius is limited to half the shorter side: 51 on a 103 by 102 box becomes exactly half of
  // 102, giving the round buttons' circle.
  radius = std::min({radius, half_w, half_h});
  return [=](float x, float y) {
    // qx and qy measure how far the point lies beyond an inner box shrunk by the radius, so
    // corners measure to an arc and the sides to straight edges.
    const float qx = std::abs(x - cx) - (half_w - radius);
    const float qy = std::abs(y - cy) - (half_h - radius);
    return Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
  };
}

Distance Ring(Distance shape, float width) {
  // The result is at most zero only where the shape's distance lies between -width and 0, which
  // makes a band of that width just inside the edge.
  return [shape = std::move(shape), width](float x, float y) { return std::abs(shape(x, y) + width / 2) - width / 2; };
}

Distance Segment(float x0, float y0, float x1, float y1, float half_width) {
  return [=](float x, float y) {
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    // t projects the point onto the segment and is clamped, so points past either end measure to
    // the nearest endpoint.
    const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return Length(x - x0 - dx * t, y - y0 - dy * t) - half_width;
  };
}

Distance Triangle(float ax, float ay, float bx, float by, float cx, float cy) {
  const Distance ab = Segment(ax, ay, bx, by, 0);
  const Distance bc = Segment(bx, by, cx, cy, 0);
  const Distance ca = Segment(cx, cy, ax, ay, 0);
  const auto side = [](float x0, float y0, float x1, float y1, float x, float y) {
    return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
  };
  return [=](float x, float y) {
    // The distance is the nearest of the three edges; the side tests below only decide its sign.
    const float edge = std::min({ab(x, y), bc(x, y), ca(x, y)});
    const float s1 = side(ax, ay, bx, by, x, y);
    const float s2 = side(bx, by, cx, cy, x, y);
    const float s3 = side(cx, cy, ax, ay, x, y);
    // Inside means all three cross products share a sign, which holds for either winding of the
    // corners.
    const bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
    return inside ? -edge : edge;
  };
}

Distance Union(Distance a, Distance b) {
  return [a = std::move(a), b = std::move(b)](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

void Fill(Image& image, RectF bounds, const Distance& shape, const Shader& shader) {
  // The bounds grow by one pixel each way for the anti-aliased fringe and are then clipped to the
  // image.
  const int left = std::max(0, static_cast<int>(std::floor(bounds.x)) - 1);
  const int top = std::max(0, static_cast<int>(std::floor(bounds.y)) - 1);
  const int right = std::min(image.Width(), static_cast<int>(std::ceil(bounds.x + bounds.width)) + 1);
  const int bottom = std::min(image.Height(), static_cast<int>(std::ceil(bounds.y + bounds.height)) + 1);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const float px = static_cast<float>(x) + 0.5f;
      const float py = static_cast<float>(y) + 0.5f;
      // Distance -0.5 gives full coverage, 0 gives half and 0.5 gives none, so edges blend over
      // one pixel.
      const float coverage = std::clamp(0.5f - shape(px, py), 0.0f, 1.0f);
      // The shader runs only where some coverage exists, so pixels outside the shape are never
      // touched.
      if (coverage > 0) Blend(image.Row(y)[static_cast<size_t>(x)], shader(px, py), coverage);
    }
  }
}

void Text(Image& image, std::string_view utf8, RectF box, int points, Colour colour, bool bold, TextAlign horizontal) {
  TextStyle style;
  style.font.face = "微软雅黑";
  style.font.point_size = points;
  style.font.bold = bold;
  style.argb = colour;
  style.horizontal = horizontal;
  // A Canvas is made for each call on the same image, so the text lands on whatever was painted
  // before it.
  Canvas canvas(image);
  canvas.DrawText(Utf8ToWide(utf8), box, style);
}

}  // namespace corvane::art
