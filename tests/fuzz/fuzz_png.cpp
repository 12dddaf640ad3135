// Decodes arbitrary bytes as a PNG. Nothing may crash, and a picture that decodes has the size
// its header announced, within the decoder's limits.
#include <cstdint>
#include <cstdlib>

#include "gfx/png.h"
#include "gfx/png_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const std::unique_ptr<corvane::Image> image = corvane::DecodePng(bytes);
  if (!image) return 0;
  const std::optional<corvane::PngSize> announced = corvane::ReadPngSize(bytes);
  if (!announced || announced->width != image->Width() || announced->height != image->Height()) std::abort();
  return 0;
}
