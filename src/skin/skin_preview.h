#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "skin/skin_image_source.h"

namespace corvane {

// A sheet for an operator checking a skin: every picture of the names at its own size on a
// chequered ground (so transparency shows), each with its name and size; a name the library has
// no picture for is shown as a red "missing" box. title heads the sheet.
std::unique_ptr<Image> RenderSkinSheet(SkinImageSource& library, const std::vector<std::string>& names,
                                       const std::string& title);

}  // namespace corvane
