// The zone panel's pictures: zone buttons, badges, status lights and the scroll bar.
#include <array>

#include "skin/art/palette.h"
#include "skin/art/skin_art.h"

namespace corvane::art {
namespace {

using namespace palette;

constexpr int kZoneWidth = 140;
constexpr int kZoneHeight = 32;

struct ZoneTones {
  Colour top;
  Colour bottom;
  Colour edge;
};

// Zone buttons carry yellow names on slate; recommended ones black names on gold.
std::unique_ptr<Image> ZoneButton(ZoneTones tones) {
  std::unique_ptr<Image> image = Image::Create(kZoneWidth, kZoneHeight);
  // The face is inset half a pixel on each side, spanning 0.5 to 139.5 across and 0.5 to 31.5
  // down. The fill, ring and highlight are all clipped to it.
  const RectF face{0.5f, 0.5f, kZoneWidth - 1.0f, kZoneHeight - 1.0f};
  Fill(*image, face, RoundedBox(face, 6), VerticalGradient(0, kZoneHeight, tones.top, tones.bottom));
  Fill(*image, face, Ring(RoundedBox(face, 6), 1), Solid(tones.edge));
  // A faint white highlight along y 2, from x 6 to 134, kept clear of the 6-pixel corners.
  Fill(*image, face, Segment(6, 2, kZoneWidth - 6.0f, 2, 0.5f), Solid(0x30FFFFFF));
  return image;
}

void DrawZoneButtons(ArtSet& set) {
  set["zone_normal"] = ZoneButton({0xFF2E3C53, 0xFF1F2A3B, 0xFF4A5D7A});
  set["zone_active"] = ZoneButton({0xFF41597D, 0xFF2C3F5C, kGold});
  set["zone_down"] = ZoneButton({0xFF18202D, 0xFF222D3F, kGoldLight});
  set["zone_rcd_normal"] = ZoneButton({0xFFF2CB78, 0xFFD09A3F, 0xFF8A5E1E});
  set["zone_rcd_active"] = ZoneButton({0xFFFFE3A3, 0xFFE9B352, 0xFFFFF1CC});
  // In both down states the top colour is darker than the bottom one, so the gradient runs the
  // opposite way from the normal and active faces.
  set["zone_rcd_down"] = ZoneButton({0xFFB88534, 0xFFD6A450, 0xFF5E3F12});
}

std::unique_ptr<Image> Badge(const char* label, Colour colour) {
  std::unique_ptr<Image> image = Image::Create(24, 14);
  const RectF whole{0, 0, 24, 14};
  // The face shades from the colour mixed with white at 0.25 at the top to the plain colour at the
  // bottom.
  Fill(*image, whole, RoundedBox({0, 0, 24, 14}, 4), VerticalGradient(0, 14, Mix(colour, 0xFFFFFFFF, 0.25f), colour));
  Text(*image, label, whole, 8, 0xFFFFFFFF, true);
  return image;
}

std::unique_ptr<Image> Light(Colour colour) {
  std::unique_ptr<Image> image = Image::Create(12, 12);
  const RectF whole{0, 0, 12, 12};
  // A near-black 11-pixel disc (radius half its width) forms the rim. The inner 9-pixel disc has
  // its gradient centred at 5, 4.5, up and left of the centre at 6, 6.
  Fill(*image, whole, RoundedBox({0.5f, 0.5f, 11, 11}, 5.5f), Solid(0xFF0A0E14));
  Fill(*image, whole, RoundedBox({1.5f, 1.5f, 9, 9}, 4.5f), RadialGradient(5, 4.5f, 6, Mix(colour, 0xFFFFFFFF, 0.55f), colour));
  return image;
}

void DrawBadgesAndLights(ArtSet& set) {
  set["icon_new"] = Badge("新", 0xFFD0432F);
  set["icon_jian"] = Badge("荐", 0xFF2F8F57);
  set["zone_statu_green"] = Light(0xFF2FBF55);
  set["zone_statu_yellow"] = Light(0xFFE8B62C);
  set["zone_statu_red"] = Light(0xFFD83A3A);
  set["zone_statu_gray"] = Light(0xFF6E7683);
}

// An arrow button of the scroll bar pointing up or down.
std::unique_ptr<Image> Arrow(int height, bool up, Colour fill, Colour glyph) {
  std::unique_ptr<Image> image = Image::Create(12, height);
  const auto h = static_cast<float>(height);
  const RectF whole{0, 0, 12, h};
  Fill(*image, whole, RoundedBox(whole, 3), Solid(fill));
  // The glyph is centred on the height. At the default 14, mid is 7, so the up triangle has its
  // base at y 9 and its tip at 4.5; at 44 the same shape sits around y 22.
  const float mid = h / 2;
  const Distance triangle = up ? Triangle(2.5f, mid + 2, 9.5f, mid + 2, 6, mid - 2.5f)
                               : Triangle(2.5f, mid - 2, 9.5f, mid - 2, 6, mid + 2.5f);
  Fill(*image, whole, triangle, Solid(glyph));
  return image;
}

std::unique_ptr<Image> Thumb(Colour top, Colour bottom) {
  std::unique_ptr<Image> image = Image::Create(12, 30);
  const RectF whole{0, 0, 12, 30};
  Fill(*image, whole, RoundedBox({1, 0, 10, 30}, 5), VerticalGradient(0, 30, top, bottom));
  // Three grip lines at y 12, 15 and 18, centred on the 30-pixel thumb.
  for (float y : {12.0f, 15.0f, 18.0f}) Fill(*image, whole, Segment(4, y, 8, y, 0.5f), Solid(0x80000000));
  return image;
}

void DrawScrollbar(ArtSet& set, int arrow_height) {
  // The track is 14 by 81 whatever the arrow height; only the arrows follow the options.
  std::unique_ptr<Image> track = Image::Create(14, 81);
  Fill(*track, {0, 0, 14, 81}, RoundedBox({0, 0, 14, 81}, 5), Solid(0xFF0A0E14));
  Fill(*track, {0, 0, 14, 81}, Ring(RoundedBox({0, 0, 14, 81}, 5), 1), Solid(kEdge));
  set["scrollbarbg"] = std::move(track);
  const std::array<std::tuple<const char*, Colour, Colour>, 3> looks = {
      {{"normal", 0xFF2A3446, kText}, {"active", 0xFF3D4E69, kGoldLight}, {"down", 0xFF1A212D, kGold}}};
  // Each look gives one up and one down arrow, six arrow pictures in all.
  for (const auto& [suffix, fill, glyph] : looks) {
    set[std::string("arrow_top_") + suffix] = Arrow(arrow_height, true, fill, glyph);
    set[std::string("arrow_bot_") + suffix] = Arrow(arrow_height, false, fill, glyph);
  }
  set["face_normal"] = Thumb(0xFF5A6C88, 0xFF3A4760);
  set["face_active"] = Thumb(0xFF7A8FAE, 0xFF51607A);
  set["face_down"] = Thumb(kGoldLight, kGoldDark);
}

}  // namespace

// Adds 22 pictures: six zone buttons, two badges, four lights, and the scroll bar's track, six
// arrows and three thumbs.
void DrawZoneArt(ArtSet& set, const ArtOptions& options) {
  DrawZoneButtons(set);
  DrawBadgesAndLights(set);
  DrawScrollbar(set, options.arrow_height);
}

}  // namespace corvane::art
