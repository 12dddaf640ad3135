#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "gfx/image.h"

namespace corvane {

// None when the bytes are not a PNG that decodes, or its sides exceed Image::kMaxSide.
std::unique_ptr<Image> DecodePng(std::span<const uint8_t> bytes);
// path: a program path (code page 936); none when it cannot be read or decoded.
std::unique_ptr<Image> LoadPngFile(std::string_view path);

std::optional<std::vector<uint8_t>> EncodePng(const Image& image);
// Written to a new file and renamed into place.
bool SavePngFile(const Image& image, std::string_view path);

}  // namespace corvane
