#pragma once

#include <memory>
#include <string_view>

#include "gfx/image.h"

namespace corvane {

// Hands out skin pictures by name: the skin library, or a table in tests.
class SkinImageSource {
public:
  virtual ~SkinImageSource() = default;
  // A new picture owned by the caller, or none when the skin has no picture of that name.
  virtual std::unique_ptr<Image> Fetch(std::string_view name) = 0;
};

}  // namespace corvane
