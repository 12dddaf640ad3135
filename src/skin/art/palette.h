/*
 * Holds the skin's shared colours as straight 0xAARRGGBB values. Every one is fully opaque, so the
 * drawers make translucent tones from them with Fade or Mix.
 */
#pragma once

#include "skin/art/paint.h"

namespace corvane::art::palette {

// The skin's colours: slate-blue panels, gold trim, light text.
inline constexpr Colour kPanelTop = 0xFF263247;
inline constexpr Colour kPanelBottom = 0xFF0D1219;
inline constexpr Colour kInset = 0xFF0A0E14;
inline constexpr Colour kEdge = 0xFF44556F;
inline constexpr Colour kGold = 0xFFD9A84E;
inline constexpr Colour kGoldLight = 0xFFFFDD8C;
inline constexpr Colour kGoldDark = 0xFF9C6A22;
inline constexpr Colour kText = 0xFFDCE2EC;
inline constexpr Colour kTextDim = 0xFF8792A3;
inline constexpr Colour kGrey = 0xFF5E6673;
inline constexpr Colour kGreyLight = 0xFF8A919C;

}  // namespace corvane::art::palette
