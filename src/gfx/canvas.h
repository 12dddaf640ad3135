#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "gfx/image.h"

namespace corvane {

struct RectF {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

enum class Interpolation { kSmooth, kNearestNeighbour };

// How a source rectangle that reaches past the image is filled: kClamp repeats the edge pixels,
// kTileFlipXY repeats the whole image, every other copy mirrored.
enum class WrapMode { kClamp, kTileFlipXY };

enum class TextAlign { kNear, kCenter, kFar };

struct FontSpec {
  std::string face = "宋体";  // UTF-8; the system's face names map to installed CJK fonts
  int point_size = 9;          // converted at a fixed 96 dots per inch
  bool bold = false;
};

// One line of text: never wrapped, cut with an ellipsis when it does not fit, never drawn
// outside its layout rectangle.
struct TextStyle {
  FontSpec font;
  uint32_t argb = 0xFFFFFFFF;  // straight (not premultiplied) colour
  TextAlign horizontal = TextAlign::kNear;
  TextAlign vertical = TextAlign::kCenter;
};

// Pixel height of a font of the given size: size × 96 / 72, rounded as the system's MulDiv.
int FontPixelHeight(int point_size);

// The font colour 0x00BBGGRR (red in the low byte) as an opaque ARGB colour; the top byte is
// ignored, so system-colour codes are not resolved.
uint32_t ArgbFromFontColor(uint32_t color);

// Draws into an Image for as long as it lives. The image must outlive the canvas.
class Canvas {
public:
  explicit Canvas(Image& target);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void SetInterpolation(Interpolation mode);

  // Draws the source part of the image scaled to the destination (source over).
  void DrawImage(const Image& image, RectF destination, RectF source,
                 WrapMode wrap = WrapMode::kClamp);
  // The whole image at its own size.
  void DrawImage(const Image& image, float x, float y);

  void DrawText(std::u16string_view text, RectF layout, const TextStyle& style);

  // Source-over fill of a rectangle with a straight ARGB colour.
  void FillRect(RectF rect, uint32_t argb);

private:
  class Backend;
  std::unique_ptr<Backend> backend_;
};

}  // namespace corvane
