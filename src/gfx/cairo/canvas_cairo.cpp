/*
 * Cairo implementation of Canvas. A Backend wraps the target Image as a surface and owns a drawing
 * context for the canvas's lifetime. DrawImage fills the destination rectangle with a surface
 * pattern whose matrix maps it onto the source rectangle. The pattern's extend mode comes from the
 * wrap mode, and its filter from the interpolation last set. Text goes to DrawTextLine. Rectangles
 * without positive width and height draw nothing.
 */
#include "gfx/cairo/image_surface.h"
#include "gfx/cairo/text_cairo.h"
#include "gfx/canvas.h"

namespace corvane {
namespace {

struct PatternRelease {
  void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};

// kClamp pads with the edge pixels beyond the source. kTileFlipXY mirrors every other tile, which
// lets the progress bar repeat its step picture along a wider source.
cairo_extend_t ExtendOf(WrapMode wrap) {
  switch (wrap) {
    case WrapMode::kClamp:
      return CAIRO_EXTEND_PAD;
    case WrapMode::kTileFlipXY:
      return CAIRO_EXTEND_REFLECT;
  }
  return CAIRO_EXTEND_PAD;
}

cairo_filter_t FilterOf(Interpolation mode) {
  switch (mode) {
    case Interpolation::kSmooth:
      return CAIRO_FILTER_GOOD;
    case Interpolation::kNearestNeighbour:
      return CAIRO_FILTER_NEAREST;
  }
  return CAIRO_FILTER_GOOD;
}

bool HasArea(RectF rect) { return rect.width > 0 && rect.height > 0; }

}  // namespace

class Canvas::Backend {
public:
  // surface_ is declared before context_, so it is initialised first and the context is created on
  // it.
  explicit Backend(Image& target) : surface_(WrapImage(target)), context_(cairo_create(surface_.get())) {}
  ~Backend() {
    // The context is released first, then the surface is flushed into the image. The surface
    // handle goes last, with the members.
    context_.reset();
    cairo_surface_flush(surface_.get());
  }
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  cairo_t* context() const { return context_.get(); }
  // Smooth until SetInterpolation changes it. The mode then holds for every later DrawImage on
  // this canvas.
  Interpolation interpolation = Interpolation::kSmooth;

private:
  SurfaceHandle surface_;
  ContextHandle context_;
};

Canvas::Canvas(Image& target) : backend_(std::make_unique<Backend>(target)) {}
Canvas::~Canvas() = default;

void Canvas::SetInterpolation(Interpolation mode) { backend_->interpolation = mode; }

void Canvas::DrawImage(const Image& image, RectF destination, RectF source, WrapMode wrap) {
  // This also keeps the scale below from dividing by zero.
  if (!HasArea(destination) || !HasArea(source)) return;
  SurfaceHandle pixels = WrapImage(image);
  std::unique_ptr<cairo_pattern_t, PatternRelease> pattern(cairo_pattern_create_for_surface(pixels.get()));
  // Pattern space from destination space: source origin + scale × (point − destination origin).
  cairo_matrix_t matrix;
  cairo_matrix_init_translate(&matrix, source.x, source.y);
  // Example: source (0, 0, 10, 10) onto destination (100, 50, 20, 20) maps the point (110, 60) to
  // 0 + 0.5 × 10 = 5 on each axis.
  cairo_matrix_scale(&matrix, source.width / destination.width, source.height / destination.height);
  cairo_matrix_translate(&matrix, -destination.x, -destination.y);
  cairo_pattern_set_matrix(pattern.get(), &matrix);
  cairo_pattern_set_extend(pattern.get(), ExtendOf(wrap));
  cairo_pattern_set_filter(pattern.get(), FilterOf(backend_->interpolation));
  cairo_t* context = backend_->context();
  cairo_set_source(context, pattern.get());
  // Only the destination rectangle is filled. Inside it, the extend mode supplies pixels the
  // source rectangle does not cover.
  cairo_rectangle(context, destination.x, destination.y, destination.width, destination.height);
  cairo_fill(context);
}

void Canvas::DrawImage(const Image& image, float x, float y) {
  const auto width = static_cast<float>(image.Width());
  const auto height = static_cast<float>(image.Height());
  // The whole image, at its own size, with its top left corner at (x, y).
  DrawImage(image, {x, y, width, height}, {0, 0, width, height});
}

void Canvas::DrawText(std::u16string_view text, RectF layout, const TextStyle& style) {
  DrawTextLine(backend_->context(), text, layout, style);
}

void Canvas::FillRect(RectF rect, uint32_t argb) {
  if (!HasArea(rect)) return;
  cairo_t* context = backend_->context();
  SetStraightColour(context, argb);
  cairo_rectangle(context, rect.x, rect.y, rect.width, rect.height);
  cairo_fill(context);
}

}  // namespace corvane
