/*
 * Checks that LoadSkinImages asks a picture source for its pictures in one fixed order and puts
 * each into the right slot. Fetching must stop at a missing picture the window cannot do without,
 * while a missing optional picture only leaves its slot empty. TableSource records every name
 * asked for and returns a picture as wide as that request's number, so a slot's width shows which
 * fetch filled it. LoadZoneButtonImages and WindowImageNames are checked in the same way.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "skin/skin_images.h"

namespace corvane {
namespace {

// Hands out a 1 × 1 picture for every name except the missing ones, and records each request.
class TableSource final : public SkinImageSource {
public:
  explicit TableSource(std::set<std::string> missing) : missing_(std::move(missing)) {}
  std::unique_ptr<Image> Fetch(std::string_view name) override {
    asked.emplace_back(name);
    if (missing_.contains(std::string(name))) return nullptr;
    // asked.size() is read after the name is recorded, so the first request gets width 1, the
    // second width 2, and so on.
    return Image::Create(static_cast<int>(asked.size()), 1);  // width: the request's number
  }
  std::vector<std::string> asked;

private:
  std::set<std::string> missing_;
};

// These are the 56 requests made when nothing is missing. Four names appear twice, and each time
// they fill a different slot.
const std::vector<std::string> kFetchOrder = {
    "background", "rcd_bg", "btn_start_normal", "btn_start_down", "btn_start_active", "btn_start_disable",
    "Progress_Background", "Progress_Border", "Progress_Step", "Progress_Background", "Progress_Border",
    "Progress_Step", "close_normal", "close_active", "close_down", "btn_gfwz_normal", "btn_gfwz_active",
    "btn_zczh_normal", "btn_zczh_active", "btn_yxcz_normal", "btn_yxcz_active", "btn_khfw_normal",
    "btn_khfw_active", "selectserverbkg", "selectserverbkg", "ck_select_normal", "ck_select_down",
    "ck_select_active", "icon_new", "icon_jian", "scrollbarbg", "arrow_top_normal", "arrow_top_down",
    "arrow_top_active", "arrow_bot_normal", "arrow_bot_down", "arrow_bot_active", "face_normal", "face_down",
    "face_active", "zone_statu_green", "zone_statu_red", "zone_statu_yellow", "zone_statu_gray", "min_normal",
    "min_active", "min_down", "cur_sel_srv", "lst_sel_srv", "pic_god_girl", "btn_entergame_normal",
    "btn_entergame_down", "btn_entergame_active", "btn_entergame_disable", "cb_voice_close", "cb_voice_open"};

TEST(SkinImagesTest, EveryPictureIsFetchedInOrderIntoItsSlot) {
  TableSource source({});
  const SkinImageSet set = LoadSkinImages(source);
  EXPECT_EQ(source.asked, kFetchOrder);
  EXPECT_TRUE(set.stopped_at.empty());
  // The request numbers show which fetch filled which slot.
  struct Case {
    const ImageSlot* slot;
    int request;
  };
  // Fetch order and slot index differ: btn_start_down (request 4) lands in state[2] and
  // btn_start_active (request 5) in state[1]. The second selectserverbkg (request 25) fills
  // last_server_frame.
  const Case cases[] = {
      {&set.background, 1},          {&set.zone_panel, 2},
      {&set.start.state[2], 4},      {&set.start.state[1], 5},
      {&set.item_progress.step, 12}, {&set.links[3].state[1], 23},
      {&set.last_server_frame, 25},  {&set.select_server.state[2], 27},
      {&set.scrollbar.thumb.state[1], 40}, {&set.light_gray, 44},
      {&set.god_girl, 50},           {&set.enter_game.state[3], 54},
      {&set.voice.state[0], 55},     {&set.voice.state[2], 56},
  };
  for (const Case& c : cases) {
    ASSERT_NE(*c.slot, nullptr) << c.request;
    EXPECT_EQ((*c.slot)->Width(), c.request);
  }
  // Progress_Background is fetched twice, at requests 7 and 10, so the two bars hold separate
  // pictures. The item bar takes the second set, since its step is request 12.
  EXPECT_NE(set.total_progress.background.get(), set.item_progress.background.get());
}

TEST(SkinImagesTest, AMissingStopPictureEndsTheFetching) {
  struct Case {
    std::set<std::string> missing;
    size_t asked;              // how many requests were made
    std::string stopped_at;
  };
  // asked counts requests up to and including the missing stop picture: ck_select_normal is the
  // 26th and min_down the 47th. The third case misses only optional names, so all 56 requests are
  // made.
  const Case cases[] = {
      {{"background"}, 1, "background"},
      {{"rcd_bg"}, 2, "rcd_bg"},  // the window shows its background only
      {{"btn_gfwz_active", "ck_select_down", "icon_new", "scrollbarbg", "zone_statu_red"}, 56, ""},
      {{"ck_select_normal"}, 26, "ck_select_normal"},
      {{"min_down"}, 47, "min_down"},
      {{"cb_voice_close"}, 55, "cb_voice_close"},  // the open picture is not asked for
      {{"cb_voice_open"}, 56, ""},
  };
  for (const Case& c : cases) {
    TableSource source(c.missing);
    const SkinImageSet set = LoadSkinImages(source);
    EXPECT_EQ(source.asked.size(), c.asked) << c.stopped_at;
    EXPECT_EQ(set.stopped_at, c.stopped_at);
    // However early fetching stops, the names asked must be the start of kFetchOrder.
    EXPECT_TRUE(std::equal(source.asked.begin(), source.asked.end(), kFetchOrder.begin()));
  }
}

TEST(SkinImagesTest, MissingOptionalPicturesLeaveTheirSlotsEmpty) {
  TableSource source({"btn_gfwz_active", "icon_jian", "face_down"});
  const SkinImageSet set = LoadSkinImages(source);
  // Only btn_gfwz_active is missing among the link pictures, so links[0] loses its state[1] while
  // links[1] keeps its own.
  EXPECT_EQ(set.links[0].state[1], nullptr);
  EXPECT_EQ(set.recommended_badge, nullptr);
  EXPECT_EQ(set.scrollbar.thumb.state[2], nullptr);
  EXPECT_NE(set.links[1].state[1], nullptr);
  EXPECT_NE(set.voice.state[2], nullptr);
}

TEST(SkinImagesTest, ZoneButtonPicturesAndTheNamesTheWindowUses) {
  TableSource source({"zone_rcd_down"});
  const ZoneButtonImages zone = LoadZoneButtonImages(source);
  EXPECT_EQ(source.asked, (std::vector<std::string>{"zone_normal", "zone_active", "zone_down", "zone_rcd_normal",
                                                    "zone_rcd_active", "zone_rcd_down"}));
  EXPECT_NE(zone.zone.state[2], nullptr);
  // All six zone names are asked for even though zone_rcd_down is missing, so a missing zone
  // picture does not stop fetching.
  EXPECT_EQ(zone.recommended.state[2], nullptr);
  // Only three states of each zone button are fetched, so state[3] stays empty.
  EXPECT_EQ(zone.zone.state[3], nullptr);

  const std::vector<std::string> names = WindowImageNames();
  EXPECT_EQ(names.size(), 58u);  // 56 fetches, four names twice, and six zone pictures
  // A set drops duplicates, so equal sizes mean no name is listed twice.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

}  // namespace
}  // namespace corvane
