/*
 * Checks that the skin loader and placer put each named picture on the right control, size
 * controls from their pictures, and leave controls alone when pictures are missing. SizedSource
 * gives every picture a width that identifies it: a fixed size from its table for pictures whose
 * size matters, otherwise the length of the name. A picture in the wrong slot therefore shows up
 * as a wrong width. WindowControls creates one of every skinned control on a single host and hands
 * them over as SkinnedControls, and each test then reads back pictures and bounds.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "controls/control_host.h"
#include "window/skin_placement.h"

namespace corvane {
namespace {

// Every picture has a size of its own, so a picture in the wrong place shows.
class SizedSource final : public SkinImageSource {
public:
  explicit SizedSource(std::set<std::string> missing = {}) : missing_(std::move(missing)) {}
  // A name in missing_ gives null, like a picture absent from the skin. A table entry gives its
  // fixed size. Any other name gives an image name.size() wide and 3 high, so "btn_start_down"
  // comes back 14 wide.
  std::unique_ptr<Image> Fetch(std::string_view name) override {
    if (missing_.contains(std::string(name))) return nullptr;
    const auto size = kSizes.find(std::string(name));
    if (size != kSizes.end()) return Image::Create(size->second.first, size->second.second);
    return Image::Create(static_cast<int>(name.size()), 3);  // width: the name's length
  }

private:
  const std::map<std::string, std::pair<int, int>> kSizes = {
      {"background", {900, 600}},     {"selectserverbkg", {212, 52}}, {"ck_select_normal", {126, 56}},
      {"ck_select_down", {10, 10}},   {"scrollbarbg", {14, 81}},      {"arrow_top_normal", {12, 30}},  {"arrow_top_active", {12, 44}},
      {"cur_sel_srv", {120, 26}},     {"lst_sel_srv", {121, 27}},     {"pic_god_girl", {186, 152}},
      {"btn_entergame_normal", {103, 102}}, {"zone_normal", {140, 32}}, {"zone_active", {150, 40}},
      {"zone_down", {100, 20}},       {"zone_rcd_normal", {140, 32}},
  };
  std::set<std::string> missing_;
};

struct WindowControls {
  // host is declared first, so it exists before the members below call Create on it, and the
  // controls are created in declaration order.
  ControlHost host{WindowHandle{}};
  TZrButton& start = host.Create<TZrButton>();
  TZrProgress& total = host.Create<TZrProgress>();
  TZrProgress& item = host.Create<TZrProgress>();
  TZrButton& close = host.Create<TZrButton>();
  std::array<TZrButton*, 4> links = {&host.Create<TZrButton>(), &host.Create<TZrButton>(), &host.Create<TZrButton>(),
                                     &host.Create<TZrButton>()};
  TZrPicture& current_frame = host.Create<TZrPicture>();
  TZrPicture& last_frame = host.Create<TZrPicture>();
  TZrButton& select = host.Create<TZrButton>();
  TZrScrollbar& scrollbar = host.Create<TZrScrollbar>();
  TZrButton& minimise = host.Create<TZrButton>();
  TZrPicture& current = host.Create<TZrPicture>();
  TZrPicture& last = host.Create<TZrPicture>();
  TZrPicture& god_girl = host.Create<TZrPicture>();
  TZrButton& enter = host.Create<TZrButton>();
  TZrCheckBox& voice = host.Create<TZrCheckBox>();

  // The order here must match SkinnedControls' own order, since brace initialisation binds by
  // position.
  SkinnedControls Refs() {
    return {start, total, item, close, links, current_frame, last_frame, select, scrollbar, minimise, current, last,
            god_girl, enter, voice};
  }
};

// -1 marks a missing picture, which no real image width can equal.
int WidthOf(const Image* image) { return image == nullptr ? -1 : image->Width(); }

TEST(SkinPlacementTest, PicturesGoToTheirSlotsAndSizeTheirControls) {
  SizedSource source;
  WindowControls window;
  // select starts at the size of ck_select_normal, while enter starts at a size unlike its
  // picture, so the checks below show which controls are resized and that enter's Left stays 568.
  window.select.SetBounds(633, 471, 126, 56);
  window.enter.SetBounds(568, 424, 60, 20);
  const WindowPictures kept = PlaceSkinImages(LoadSkinImages(source), window.Refs());

  ASSERT_NE(kept.background, nullptr);
  EXPECT_EQ(kept.background->Width(), 900);
  EXPECT_EQ(WidthOf(kept.zone_panel.get()), 6);          // "rcd_bg"
  EXPECT_EQ(WidthOf(kept.light_yellow.get()), 17);       // "zone_statu_yellow"
  EXPECT_EQ(WidthOf(kept.recommended_badge.get()), 9);   // "icon_jian"

  struct Case {
    const Image* image;
    int width;
    const char* what;
  };
  const Case cases[] = {
      {window.start.StateImage(TZrButton::kDown), 14, "btn_start_down"},
      {window.start.StateImage(TZrButton::kDisabled), 17, "btn_start_disable"},
      {window.total.StepImage(), 13, "Progress_Step"},
      {window.item.BorderImage(), 15, "Progress_Border"},
      {window.close.StateImage(TZrButton::kActive), 12, "close_active"},
      {window.links[2]->StateImage(TZrButton::kActive), 15, "btn_yxcz_active"},
      {window.links[3]->StateImage(TZrButton::kDown), -1, "no down picture for links"},
      {window.select.StateImage(TZrButton::kDown), 10, "ck_select_down"},
      {window.minimise.StateImage(TZrButton::kDown), 8, "min_down"},
      {window.god_girl.GetImage(), 186, "pic_god_girl"},
      {window.enter.StateImage(TZrButton::kDisabled), 21, "btn_entergame_disable"},
      {window.voice.StateImage(TZrButton::kNormal), 14, "cb_voice_close"},
      {window.voice.StateImage(TZrButton::kDown), 13, "cb_voice_open"},
  };
  for (const Case& c : cases) EXPECT_EQ(WidthOf(c.image), c.width) << c.what;

  // current_frame and last_frame both take selectserverbkg's 212 × 52, and last takes
  // lst_sel_srv's 121. enter takes btn_entergame_normal's 103 × 102 without moving. The scrollbar
  // takes scrollbarbg's width of 14 and an arrow height of 44, which is arrow_top_active's height
  // rather than arrow_top_normal's 30.
  EXPECT_EQ(window.current_frame.Width(), 212);
  EXPECT_EQ(window.last_frame.Height(), 52);
  EXPECT_EQ(window.last.Width(), 121);
  EXPECT_EQ(window.god_girl.Height(), 152);
  EXPECT_EQ(window.enter.Left(), 568);
  EXPECT_EQ(window.enter.Width(), 103);
  EXPECT_EQ(window.enter.Height(), 102);
  EXPECT_EQ(window.select.Width(), 126);
  EXPECT_EQ(window.scrollbar.Width(), 14);
  EXPECT_EQ(window.scrollbar.ArrowHeight(), 44);
}

TEST(SkinPlacementTest, MissingPicturesLeaveControlsAsTheyWere) {
  // With only rcd_bg missing, the test expects the background to come back but no control to get a
  // picture or new bounds. enter keeps its 60 width, and the scrollbar keeps 20 and 15, the values
  // of an untouched one.
  SizedSource source({"rcd_bg"});
  WindowControls window;
  window.enter.SetBounds(568, 424, 60, 20);
  const WindowPictures kept = PlaceSkinImages(LoadSkinImages(source), window.Refs());
  EXPECT_NE(kept.background, nullptr);
  EXPECT_EQ(kept.zone_panel, nullptr);
  EXPECT_EQ(window.start.StateImage(TZrButton::kNormal), nullptr);
  EXPECT_EQ(window.enter.Width(), 60);
  EXPECT_EQ(window.scrollbar.Width(), 20);
  EXPECT_EQ(window.scrollbar.ArrowHeight(), 15);
  EXPECT_EQ(window.current_frame.GetImage(), nullptr);
}

TEST(SkinPlacementTest, ZoneButtonsGetCopiesCutToTheNormalPicture) {
  SizedSource source;
  const ZoneButtonImages images = LoadZoneButtonImages(source);
  ControlHost host{WindowHandle{}};
  std::vector<TZrButton*> zone = {&host.Create<TZrButton>(), &host.Create<TZrButton>()};
  std::vector<TZrButton*> recommended = {&host.Create<TZrButton>()};
  PlaceZoneButtonImages(images, zone, recommended);
  for (TZrButton* button : zone) {
    EXPECT_EQ(button->Width(), 140);
    EXPECT_EQ(button->Height(), 32);
    EXPECT_EQ(WidthOf(button->StateImage(TZrButton::kActive)), 140);  // cut from 150 × 40
    EXPECT_EQ(button->StateImage(TZrButton::kDown), nullptr);         // 100 × 20 is too small
  }
  // The two buttons hold different normal images, so each button gets its own copy rather than a
  // shared one.
  EXPECT_NE(zone[0]->StateImage(TZrButton::kNormal), zone[1]->StateImage(TZrButton::kNormal));
  EXPECT_EQ(WidthOf(recommended[0]->StateImage(TZrButton::kNormal)), 140);
  EXPECT_EQ(recommended[0]->StateImage(TZrButton::kActive), nullptr);  // "zone_rcd_active" is 15 × 3

  // Without zone_normal there is no size to cut to, so the button keeps its default width of 60
  // and gets no active picture.
  SizedSource without_normal({"zone_normal"});
  TZrButton& untouched = host.Create<TZrButton>();
  PlaceZoneButtonImages(LoadZoneButtonImages(without_normal), std::vector<TZrButton*>{&untouched}, {});
  EXPECT_EQ(untouched.Width(), 60);
  EXPECT_EQ(untouched.StateImage(TZrButton::kActive), nullptr);
}

}  // namespace
}  // namespace corvane
