#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "skin/skin_image_source.h"

namespace corvane {

// The names worth asking a skin library for: every name the window uses, then any other name
// of the pictures appended to the library's file (when it is one of ours).
std::vector<std::string> SkinLibraryImageNames(std::string_view library_path);

struct SkinUnpackResult {
  int written = 0;
  std::vector<std::string> missing;  // window names the library has no picture for
  std::vector<std::string> failed;   // pictures that could not be written
};

// Writes each picture the library hands out for names as NAME.png into folder (created when
// missing), as the launcher would get it.
SkinUnpackResult UnpackSkinImages(SkinImageSource& library, const std::vector<std::string>& names,
                                  std::string_view folder);

}  // namespace corvane
