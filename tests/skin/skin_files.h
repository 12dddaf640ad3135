#pragma once

#include <memory>
#include <string>

#include "gfx/image.h"

namespace corvane::test {

// The built skin libraries.
inline const std::string kDefaultSkin = CORVANE_SKIN_LIBRARY;
inline const std::string kSkinCode = CORVANE_SKIN_CODE;
inline const std::string kNoExportLibrary = CORVANE_NO_EXPORT_LIBRARY;
inline std::string TestSkin(const std::string& name) { return std::string(CORVANE_TEST_SKINS) + name + ".dll"; }

// A picture whose pixels say where they are, so any mix-up shows.
std::unique_ptr<Image> PatternImage(int width, int height, uint32_t seed);

// Writes a PNG of the picture into the folder; fails the test when it cannot.
void WritePng(const Image& image, const std::string& path);

}  // namespace corvane::test
