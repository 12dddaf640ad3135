#pragma once

#include <cairo.h>

#include <memory>

#include "gfx/image.h"

namespace corvane {

struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfaceHandle = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

struct ContextRelease {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using ContextHandle = std::unique_ptr<cairo_t, ContextRelease>;

// A cairo surface over the image's own pixels (cairo's ARGB32 is our premultiplied 0xAARRGGBB
// word, rows width × 4 bytes apart). A surface made from a const image is only ever read.
inline SurfaceHandle WrapImage(const Image& image) {
  auto* pixels = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.Pixels().data()));
  return SurfaceHandle(cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, image.Width(),
                                                           image.Height(), image.Width() * 4));
}

inline void SetStraightColour(cairo_t* context, uint32_t argb) {
  cairo_set_source_rgba(context, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
}

}  // namespace corvane
