/*
 * Reads a PNG's announced size from its first 29 bytes without decoding anything. It checks the
 * signature, then that the first chunk is the 13-byte header chunk, then reads width and height as
 * big-endian words and applies the side and pixel-count limits.
 */
#include "gfx/png_header.h"

#include <algorithm>
#include <array>

#include "gfx/image.h"

namespace corvane {
namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::array<uint8_t, 8> kHeaderChunkStart = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
// 8 bytes of signature, 8 of chunk length and type, and 13 of header data. Only the first 8 data
// bytes are read, but all 13 must be present.
constexpr size_t kHeaderEnd = 8 + 8 + 13;

uint32_t BigEndian32(std::span<const uint8_t> bytes) {
  // The span needs at least 4 bytes. For example, 00 00 01 00 gives 256.
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

}  // namespace

std::optional<PngSize> ReadPngSize(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeaderEnd) return std::nullopt;
  if (!std::equal(kSignature.begin(), kSignature.end(), bytes.begin())) return std::nullopt;
  if (!std::equal(kHeaderChunkStart.begin(), kHeaderChunkStart.end(), bytes.begin() + 8)) return std::nullopt;
  const uint32_t width = BigEndian32(bytes.subspan(16, 4));
  const uint32_t height = BigEndian32(bytes.subspan(20, 4));
  constexpr uint32_t kMaxSide = static_cast<uint32_t>(Image::kMaxSide);
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
  // Each side passing alone is not enough: 8192 × 4096 is over 16 Mi pixels and is refused, while
  // 4096 × 4096 passes.
  if (int64_t{width} * int64_t{height} > kMaxPngPixels) return std::nullopt;
  return PngSize{static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace corvane
