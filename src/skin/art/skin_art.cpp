/*
 * Builds the complete picture set by letting the window, button and zone parts each add theirs.
 */
#include "skin/art/skin_art.h"

namespace corvane::art {

ArtSet DrawSkin(const ArtOptions& options) {
  ArtSet set;
  DrawWindowArt(set, options);
  DrawButtonArt(set);
  DrawZoneArt(set, options);
  return set;
}

}  // namespace corvane::art
