#pragma once

#include <memory>

#include "gfx/image.h"
#include "skin/skin_image_source.h"

namespace corvane {

// A sheet for an operator checking a skin: the window's controls drawn with the skin's pictures
// in each of their states (normal, under the pointer, pressed, disabled, checked, lit parts),
// with text where the window puts text, each with a caption.
std::unique_ptr<Image> RenderControlStates(SkinImageSource& library);

}  // namespace corvane
