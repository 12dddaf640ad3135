#pragma once

#include <memory>
#include <string_view>

#include "gfx/image.h"

namespace corvane {

// The picture of a glyph property: the file under the name itself (absolute, or relative to the
// working folder) if it exists, else the file of that name in the program folder; none when
// neither exists or the file found does not decode.
std::unique_ptr<Image> LoadGlyphFile(std::string_view name);

}  // namespace corvane
