#include <optional>
#include <string>

#include "gfx/png.h"
#include "gfx/png_header.h"
#include "platform/fs.h"

namespace corvane {
namespace {

// A PNG of the largest allowed picture, stored without compression, stays below this.
constexpr size_t kMaxPngFileBytes = (static_cast<size_t>(kMaxPngPixels) * 4) + (4u << 20);

}  // namespace

std::unique_ptr<Image> LoadPngFile(std::string_view path) {
  const std::optional<std::string> bytes = ReadWholeFile(path, kMaxPngFileBytes);
  if (!bytes) return nullptr;
  return DecodePng({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
}

bool SavePngFile(const Image& image, std::string_view path) {
  const std::optional<std::vector<uint8_t>> bytes = EncodePng(image);
  if (!bytes) return false;
  return ReplaceFileContent(path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace corvane
