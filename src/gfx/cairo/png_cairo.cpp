// PNG through cairo's own reader and writer, which convert between PNG's straight RGBA and
// cairo's premultiplied ARGB32, our pixel format.
#include <cstring>

#include "gfx/cairo/image_surface.h"
#include "gfx/png.h"
#include "gfx/png_header.h"

namespace corvane {
namespace {

// The encoder's output never needs more than an uncompressed picture of the largest size.
constexpr size_t kMaxEncodedBytes = (static_cast<size_t>(kMaxPngPixels) * 4) + (4u << 20);

struct ReadState {
  std::span<const uint8_t> bytes;
  size_t offset = 0;
};

cairo_status_t ReadPiece(void* closure, unsigned char* data, unsigned int length) {
  auto* state = static_cast<ReadState*>(closure);
  if (length > state->bytes.size() - state->offset) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, state->bytes.data() + state->offset, length);
  state->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t WritePiece(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  if (length > kMaxEncodedBytes - out->size()) return CAIRO_STATUS_WRITE_ERROR;
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// Copies any decoded format (opaque pictures arrive as RGB24) into a new ARGB32 image.
std::unique_ptr<Image> ImageFromSurface(cairo_surface_t* decoded) {
  std::unique_ptr<Image> image =
      Image::Create(cairo_image_surface_get_width(decoded), cairo_image_surface_get_height(decoded));
  if (!image) return nullptr;
  SurfaceHandle target = WrapImage(*image);
  ContextHandle context(cairo_create(target.get()));
  cairo_set_operator(context.get(), CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(context.get(), decoded, 0, 0);
  cairo_paint(context.get());
  const bool painted = cairo_status(context.get()) == CAIRO_STATUS_SUCCESS;
  context.reset();
  cairo_surface_flush(target.get());
  return painted ? std::move(image) : nullptr;
}

}  // namespace

std::unique_ptr<Image> DecodePng(std::span<const uint8_t> bytes) {
  const std::optional<PngSize> size = ReadPngSize(bytes);
  if (!size) return nullptr;
  ReadState state{bytes, 0};
  SurfaceHandle decoded(cairo_image_surface_create_from_png_stream(ReadPiece, &state));
  if (cairo_surface_status(decoded.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  if (cairo_image_surface_get_width(decoded.get()) != size->width ||
      cairo_image_surface_get_height(decoded.get()) != size->height) {
    return nullptr;
  }
  return ImageFromSurface(decoded.get());
}

std::optional<std::vector<uint8_t>> EncodePng(const Image& image) {
  SurfaceHandle surface = WrapImage(image);
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(image.Width()) * static_cast<size_t>(image.Height()) / 4 + 1024);
  if (cairo_surface_write_to_png_stream(surface.get(), WritePiece, &out) != CAIRO_STATUS_SUCCESS) {
    return std::nullopt;
  }
  return out;
}

}  // namespace corvane
