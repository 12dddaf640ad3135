#pragma once

#include <map>
#include <memory>
#include <string>

#include "gfx/image.h"

namespace corvane::art {

// What varies between the default skin and the test skins.
struct ArtOptions {
  int background_width = 821;
  int background_height = 627;
  int arrow_height = 14;  // of the scroll bar's arrows; the bar is 81 high
};

using ArtSet = std::map<std::string, std::unique_ptr<Image>>;

// Every picture of the launcher's skin, drawn from code: one dark, gold-trimmed look.
ArtSet DrawSkin(const ArtOptions& options);

// Parts of the set, each adding its pictures.
void DrawWindowArt(ArtSet& set, const ArtOptions& options);
void DrawButtonArt(ArtSet& set);
void DrawZoneArt(ArtSet& set, const ArtOptions& options);

}  // namespace corvane::art
