// The window's own pictures: background, zone panel, progress parts, frames and the halo.
#include <cmath>

#include "skin/art/palette.h"
#include "skin/art/skin_art.h"

namespace corvane::art {
namespace {

using namespace palette;

constexpr float kCorner = 18;

void DrawFrame(Image& image, RectF box, float radius, Colour fill, Colour edge) {
  Fill(image, box, RoundedBox(box, radius), Solid(fill));
  Fill(image, box, Ring(RoundedBox(box, radius), 1), Solid(edge));
}

void DrawTitle(Image& image, float width) {
  // A soft glow behind the title, then the name and a line under the header.
  const RectF header{0, 0, width, 150};
  Fill(image, header, RoundedBox({2, 2, width - 4, 146}, kCorner - 2),
       RadialGradient(width / 2, -40, width * 0.55f, Fade(kGold, 0.22f), Fade(kGold, 0)));
  Text(image, "QUELLMAR", {0, 24, width, 44}, 28, kGoldLight, true);
  Text(image, "奎 尔 玛 · 游 戏 登 录 器", {0, 62, width, 20}, 10, kTextDim, false);
  Fill(image, {40, 132, width - 80, 2}, Segment(40, 133, width - 40, 133, 0.5f),
       [width](float x, float) { return Fade(kGold, 0.7f * (1 - std::abs(x - width / 2) / (width / 2))); });
}

void DrawBackground(ArtSet& set, const ArtOptions& options) {
  const auto width = static_cast<float>(options.background_width);
  const auto height = static_cast<float>(options.background_height);
  std::unique_ptr<Image> image = Image::Create(options.background_width, options.background_height);
  const RectF whole{0, 0, width, height};
  Fill(*image, whole, RoundedBox(whole, kCorner), VerticalGradient(0, height, kPanelTop, kPanelBottom));
  Fill(*image, whole, Ring(RoundedBox({1, 1, width - 2, height - 2}, kCorner - 1), 2), Solid(Fade(kGold, 0.85f)));
  Fill(*image, whole, Ring(RoundedBox({4, 4, width - 8, height - 8}, kCorner - 4), 1), Solid(Fade(kEdge, 0.6f)));
  DrawTitle(*image, width);
  // The news area stays plain: a dark inset behind the news page and the zone panel.
  DrawFrame(*image, {36, 157, 746, 247}, 8, kInset, kEdge);
  // The status panel under it: the bars draw their own outline, and the server frames of the
  // zone layout take the same place, so it stays plain.
  DrawFrame(*image, {36, 428, 478, 100}, 8, Fade(kInset, 0.7f), Fade(kEdge, 0.7f));
  Text(*image, "Corvane Launcher", {40, height - 30, 300, 18}, 8, kTextDim, false, TextAlign::kNear);
  set["background"] = std::move(image);
}

void DrawZonePanel(ArtSet& set) {
  std::unique_ptr<Image> image = Image::Create(700, 222);
  DrawFrame(*image, {0, 0, 700, 222}, 10, 0xF2141B26, kEdge);
  for (const auto& [top, label] : {std::pair{2.0f, "推荐服务器"}, std::pair{108.0f, "全部服务器"}}) {
    Fill(*image, {12, top + 4, 4, 12}, RoundedBox({12, top + 4, 4, 12}, 2), Solid(kGold));
    Text(*image, label, {22, top, 200, 20}, 9, kGoldLight, true, TextAlign::kNear);
  }
  Fill(*image, {10, 103, 680, 1}, Segment(10, 103.5f, 690, 103.5f, 0.5f), Solid(Fade(kEdge, 0.8f)));
  set["rcd_bg"] = std::move(image);
}

void DrawProgressParts(ArtSet& set) {
  std::unique_ptr<Image> background = Image::Create(422, 12);
  DrawFrame(*background, {0, 0, 422, 12}, 3, 0xFF05080C, 0xFF1E2633);
  set["Progress_Background"] = std::move(background);

  std::unique_ptr<Image> border = Image::Create(422, 12);
  Fill(*border, {0, 0, 422, 12}, Ring(RoundedBox({0, 0, 422, 12}, 3), 1), Solid(0xFF6B7C96));
  Fill(*border, {2, 1, 418, 2}, Segment(3, 2, 419, 2, 0.5f), Solid(0x40FFFFFF));
  set["Progress_Border"] = std::move(border);

  // A slanted light band: repeated with every other copy mirrored it makes chevrons.
  std::unique_ptr<Image> step = Image::Create(10, 10);
  // Dark enough that the white percentage stays readable over it.
  Fill(*step, {0, 0, 10, 10}, RoundedBox({0, 0, 10, 10}, 0), VerticalGradient(0, 10, 0xFFC08A34, 0xFF6E4512));
  Fill(*step, {0, 0, 10, 10}, Segment(1, 10, 9, 0, 1.6f), Solid(0x38FFFFFF));
  set["Progress_Step"] = std::move(step);
}

void DrawServerFrames(ArtSet& set) {
  std::unique_ptr<Image> frame = Image::Create(212, 52);
  DrawFrame(*frame, {0, 0, 212, 52}, 8, 0xE60E141D, Fade(kGold, 0.8f));
  Fill(*frame, {0, 0, 212, 52}, Ring(RoundedBox({3, 3, 206, 46}, 6), 1), Solid(Fade(kEdge, 0.5f)));
  set["selectserverbkg"] = std::move(frame);
  for (const auto& [name, label] : {std::pair{"cur_sel_srv", "当前选择"}, std::pair{"lst_sel_srv", "上次登录"}}) {
    std::unique_ptr<Image> tag = Image::Create(120, 26);
    Fill(*tag, {0, 0, 120, 26}, RoundedBox({0, 0, 120, 26}, 13), VerticalGradient(0, 26, kGold, kGoldDark));
    Text(*tag, label, {0, 0, 120, 26}, 10, 0xFF1A1206, true);
    set[name] = std::move(tag);
  }
}

// A gold halo with a few sparkles, drawn behind the round start button.
void DrawHalo(ArtSet& set) {
  std::unique_ptr<Image> halo = Image::Create(186, 152);
  const RectF whole{0, 0, 186, 152};
  const float cx = 60.5f;
  const float cy = 72;
  Fill(*halo, whole, RoundedBox({cx - 72, cy - 72, 144, 144}, 72),
       RadialGradient(cx, cy, 72, Fade(kGold, 0.55f), Fade(kGold, 0)));
  Fill(*halo, whole, Ring(RoundedBox({cx - 60, cy - 60, 120, 120}, 60), 1.5f), Solid(Fade(kGoldLight, 0.7f)));
  for (const auto& [x, y, r] : {std::tuple{140.0f, 40.0f, 9.0f}, std::tuple{165.0f, 78.0f, 6.0f},
                                std::tuple{132.0f, 112.0f, 5.0f}}) {
    const Distance star = Union(Segment(x - r, y, x + r, y, r / 6), Segment(x, y - r, x, y + r, r / 6));
    Fill(*halo, {x - r, y - r, 2 * r, 2 * r}, star, Solid(kGoldLight));
  }
  set["pic_god_girl"] = std::move(halo);
}

}  // namespace

void DrawWindowArt(ArtSet& set, const ArtOptions& options) {
  DrawBackground(set, options);
  DrawZonePanel(set);
  DrawProgressParts(set);
  DrawServerFrames(set);
  DrawHalo(set);
}

}  // namespace corvane::art
