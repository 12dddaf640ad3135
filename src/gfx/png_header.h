#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace corvane {

struct PngSize {
  int width = 0;
  int height = 0;
};

// Every decoder refuses a picture above this many pixels (64 MiB of ARGB), whatever its sides:
// a few hundred bytes of PNG may announce any size.
inline constexpr int64_t kMaxPngPixels = int64_t{16} << 20;

// The size announced by the header chunk; nothing unless the bytes begin with the PNG signature
// and a well-formed header chunk whose sides are within Image::kMaxSide and kMaxPngPixels.
std::optional<PngSize> ReadPngSize(std::span<const uint8_t> bytes);

}  // namespace corvane
