// The buttons: start and enter (round), close and minimise, the four links, select and voice.
#include <array>

#include "skin/art/palette.h"
#include "skin/art/skin_art.h"

namespace corvane::art {
namespace {

using namespace palette;

// The states a button image is drawn for; only the round start and enter buttons get a kDisabled
// image.
enum class Look { kNormal, kActive, kDown, kDisabled };

// light is the gradient's top or centre colour, dark its far colour, and text the label colour.
struct Tones {
  Colour light;
  Colour dark;
  Colour text;
};

// Example for kActive: a light channel of 128 becomes 128 + (255 - 128) * 0.3 = 166.1, rounded to
// 166; kDisabled ignores base and always uses the greys.
Tones ToneFor(Tones base, Look look) {
  switch (look) {
    case Look::kNormal:
      return base;
    case Look::kActive:
      return {Mix(base.light, 0xFFFFFFFF, 0.3f), Mix(base.dark, 0xFFFFFFFF, 0.15f), base.text};
    case Look::kDown:
      return {Mix(base.light, 0xFF000000, 0.25f), Mix(base.dark, 0xFF000000, 0.3f), base.text};
    case Look::kDisabled:
      return {kGreyLight, kGrey, 0xFF3A3F47};
  }
  // Reached only by a value outside the four enumerators.
  return base;
}

// A round button with two lines of text; pressed, the face sinks one pixel.
std::unique_ptr<Image> RoundButton(Tones base, Look look, const char* upper, const char* lower) {
  std::unique_ptr<Image> image = Image::Create(103, 102);
  const RectF whole{0, 0, 103, 102};
  const Tones tones = ToneFor(base, look);
  // Pressing moves the whole face, rim and text one pixel right and down; the glow stays centred.
  const float shift = look == Look::kDown ? 1 : 0;
  const float cx = 51.5f + shift;
  const float cy = 51 + shift;
  // The glow fades from the light tone to transparent over the full 51-pixel radius and is painted
  // first, so the face covers its middle and only a halo shows.
  if (look == Look::kActive) {
    Fill(*image, whole, RoundedBox({0, 0, 103, 102}, 51), RadialGradient(51.5f, 51, 51, Fade(tones.light, 0.9f), Fade(tones.light, 0)));
  }
  // A dark disc of radius 46 under the face of radius 44 leaves a two-pixel dark rim; the ring at
  // radius 40 is a one-pixel highlight inside the face.
  Fill(*image, whole, RoundedBox({cx - 46, cy - 46, 92, 92}, 46), Solid(0xFF1A1206));
  // The gradient's centre sits 30 pixels above the face's centre with radius 80, so the top is
  // lightest and the bottom darkest.
  Fill(*image, whole, RoundedBox({cx - 44, cy - 44, 88, 88}, 44), RadialGradient(cx, cy - 30, 80, tones.light, tones.dark));
  Fill(*image, whole, Ring(RoundedBox({cx - 40, cy - 40, 80, 80}, 40), 1), Solid(0x60FFFFFF));
  // The two label lines fill the 24-pixel bands just above and just below the face's centre.
  Text(*image, upper, {cx - 40, cy - 24, 80, 24}, 15, tones.text, true);
  Text(*image, lower, {cx - 40, cy, 80, 24}, 15, tones.text, true);
  return image;
}

void DrawRoundButtons(ArtSet& set) {
  const Tones gold{kGoldLight, kGoldDark, 0xFF2A1A05};
  const Tones jade{0xFF9BF0B8, 0xFF1C6E42, 0xFF06200F};
  const std::array<std::pair<const char*, Look>, 4> states = {
      {{"normal", Look::kNormal}, {"active", Look::kActive}, {"down", Look::kDown}, {"disable", Look::kDisabled}}};
  // Each pass writes one start and one enter image, giving eight images named btn_start_ or
  // btn_entergame_ plus the state's suffix.
  for (const auto& [suffix, look] : states) {
    set[std::string("btn_start_") + suffix] = RoundButton(gold, look, "开始", "游戏");
    set[std::string("btn_entergame_") + suffix] = RoundButton(jade, look, "进入", "游戏");
  }
}

// A round icon button: dark, red under the pointer, deep red when pressed.
std::unique_ptr<Image> IconButton(int width, int height, Look look, bool cross) {
  std::unique_ptr<Image> image = Image::Create(width, height);
  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  // Example: for 36 by 35 the radius is 17.5 - 3 = 14.5, centred at (18, 17.5), and the spare
  // pixels leave room for the edge ring.
  const float r = std::min(w, h) / 2 - 3;
  const float cx = w / 2;
  const float cy = h / 2 + (look == Look::kDown ? 1 : 0);
  // Any look other than kNormal or kActive gets the deep red; only three looks are passed here.
  const Colour fill = look == Look::kNormal ? 0xFF2A3446 : look == Look::kActive ? 0xFFC8402F : 0xFF8A281D;
  const RectF whole{0, 0, w, h};
  Fill(*image, whole, RoundedBox({cx - r, cy - r, 2 * r, 2 * r}, r), VerticalGradient(cy - r, cy + r, Mix(fill, 0xFFFFFFFF, 0.15f), fill));
  Fill(*image, whole, Ring(RoundedBox({cx - r, cy - r, 2 * r, 2 * r}, r), 1.5f), Solid(look == Look::kNormal ? kEdge : kGold));
  // Example: r = 14.5 gives g of about 6.09, so the glyph spans about 12 pixels.
  const float g = r * 0.42f;
  // The cross is two diagonal segments joined; the minimise glyph is one horizontal stroke a pixel
  // below the centre.
  const Distance glyph = cross ? Union(Segment(cx - g, cy - g, cx + g, cy + g, 1.3f), Segment(cx - g, cy + g, cx + g, cy - g, 1.3f))
                               : Segment(cx - g, cy + 1, cx + g, cy + 1, 1.3f);
  Fill(*image, whole, glyph, Solid(look == Look::kNormal ? kText : 0xFFFFFFFF));
  return image;
}

void DrawIconButtons(ArtSet& set) {
  const std::array<std::pair<const char*, Look>, 3> states = {
      {{"normal", Look::kNormal}, {"active", Look::kActive}, {"down", Look::kDown}}};
  for (const auto& [suffix, look] : states) {
    set[std::string("close_") + suffix] = IconButton(36, 35, look, true);
    set[std::string("min_") + suffix] = IconButton(41, 43, look, false);
  }
}

// The link buttons carry their labels: the window gives them no text.
std::unique_ptr<Image> LinkButton(const char* label, bool active) {
  std::unique_ptr<Image> image = Image::Create(66, 19);
  const RectF whole{0, 0, 66, 19};
  // The box is inset half a pixel, so its edge ring stays inside the 66 by 19 image; both
  // gradients are partly transparent, so the window shows through.
  Fill(*image, whole, RoundedBox({0.5f, 0.5f, 65, 18}, 9),
       VerticalGradient(0, 19, active ? 0xF03A4A62 : 0xD8222C3C, active ? 0xF0222C3C : 0xD8141A24));
  Fill(*image, whole, Ring(RoundedBox({0.5f, 0.5f, 65, 18}, 9), 1), Solid(active ? kGold : kEdge));
  Text(*image, label, whole, 9, active ? kGoldLight : kText, false);
  return image;
}

void DrawLinkButtons(ArtSet& set) {
  const std::array<std::pair<const char*, const char*>, 4> links = {
      {{"gfwz", "官方网站"}, {"zczh", "注册账号"}, {"yxcz", "游戏充值"}, {"khfw", "客服中心"}}};
  // Each link gives two images, btn_CODE_normal and btn_CODE_active, with the label drawn into
  // both.
  for (const auto& [code, label] : links) {
    set[std::string("btn_") + code + "_normal"] = LinkButton(label, false);
    set[std::string("btn_") + code + "_active"] = LinkButton(label, true);
  }
}

std::unique_ptr<Image> SelectButton(Look look) {
  std::unique_ptr<Image> image = Image::Create(126, 56);
  // Same gold tones as the start button, so the two change alike under the pointer and when
  // pressed.
  const Tones tones = ToneFor({kGoldLight, kGoldDark, 0xFF2A1A05}, look);
  const RectF face{2, 2, 122, 52};
  Fill(*image, {0, 0, 126, 56}, RoundedBox(face, 12), VerticalGradient(2, 54, tones.light, tones.dark));
  Fill(*image, {0, 0, 126, 56}, Ring(RoundedBox(face, 12), 1.5f), Solid(0xFF1A1206));
  Text(*image, "选择服务器", face, 12, tones.text, true);
  return image;
}

// The voice switch: a box with a tick when checked, and its label.
std::unique_ptr<Image> VoiceBox(bool checked) {
  std::unique_ptr<Image> image = Image::Create(114, 16);
  const RectF box{1, 1, 14, 14};
  // The box's fills are bounded to the 16-pixel square at the left; the label starts at x = 20.
  Fill(*image, {0, 0, 16, 16}, RoundedBox(box, 3), Solid(checked ? kGold : 0xFF0E141D));
  Fill(*image, {0, 0, 16, 16}, Ring(RoundedBox(box, 3), 1), Solid(checked ? kGoldLight : kEdge));
  if (checked) {
    // The tick is two strokes meeting at (7, 11), drawn dark on the gold box.
    Fill(*image, {0, 0, 16, 16}, Union(Segment(4, 8, 7, 11, 1.1f), Segment(7, 11, 12, 4.5f, 1.1f)), Solid(0xFF1A1206));
  }
  Text(*image, "开启游戏语音", {20, 0, 94, 16}, 9, checked ? kGoldLight : kText, false, TextAlign::kNear);
  return image;
}

}  // namespace

// Fills the set with 27 images: 8 round, 6 icon, 8 link, 3 select and 2 voice. Every key is
// distinct, so none replaces another.
void DrawButtonArt(ArtSet& set) {
  DrawRoundButtons(set);
  DrawIconButtons(set);
  DrawLinkButtons(set);
  set["ck_select_normal"] = SelectButton(Look::kNormal);
  set["ck_select_active"] = SelectButton(Look::kActive);
  set["ck_select_down"] = SelectButton(Look::kDown);
  set["cb_voice_close"] = VoiceBox(false);
  set["cb_voice_open"] = VoiceBox(true);
}

}  // namespace corvane::art
