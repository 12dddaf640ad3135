/*
 * Maps skin picture names to the window's slots and fetches them. A fixed table gives each name,
 * whether a miss ends the fetching, and a function that returns the slot it fills. LoadSkinImages
 * walks that table in order, and LoadZoneButtonImages fetches the six zone button pictures apart
 * from it. WindowImageNames lists every name both ask for, each once.
 */
#include "skin/skin_images.h"

#include <algorithm>

namespace corvane {

const std::vector<SkinImageRow>& SkinImageTable() {
  // Rows are in fetch order, not slot order: within a button, down often comes before active, and
  // each lambda picks the state index (0 normal, 1 active, 2 down, 3 disabled). The three Progress
  // names serve both bars and selectserverbkg serves both server frames, so each is fetched twice
  // and each slot gets its own image. Reordering rows changes which slots a stop leaves empty.
  static const std::vector<SkinImageRow> table = {
      {"background", true, [](SkinImageSet& s) -> ImageSlot& { return s.background; }},
      {"rcd_bg", true, [](SkinImageSet& s) -> ImageSlot& { return s.zone_panel; }},
      {"btn_start_normal", true, [](SkinImageSet& s) -> ImageSlot& { return s.start.state[0]; }},
      {"btn_start_down", true, [](SkinImageSet& s) -> ImageSlot& { return s.start.state[2]; }},
      {"btn_start_active", true, [](SkinImageSet& s) -> ImageSlot& { return s.start.state[1]; }},
      {"btn_start_disable", true, [](SkinImageSet& s) -> ImageSlot& { return s.start.state[3]; }},
      {"Progress_Background", true, [](SkinImageSet& s) -> ImageSlot& { return s.total_progress.background; }},
      {"Progress_Border", true, [](SkinImageSet& s) -> ImageSlot& { return s.total_progress.border; }},
      {"Progress_Step", true, [](SkinImageSet& s) -> ImageSlot& { return s.total_progress.step; }},
      {"Progress_Background", true, [](SkinImageSet& s) -> ImageSlot& { return s.item_progress.background; }},
      {"Progress_Border", true, [](SkinImageSet& s) -> ImageSlot& { return s.item_progress.border; }},
      {"Progress_Step", true, [](SkinImageSet& s) -> ImageSlot& { return s.item_progress.step; }},
      {"close_normal", true, [](SkinImageSet& s) -> ImageSlot& { return s.close.state[0]; }},
      {"close_active", true, [](SkinImageSet& s) -> ImageSlot& { return s.close.state[1]; }},
      {"close_down", true, [](SkinImageSet& s) -> ImageSlot& { return s.close.state[2]; }},
      {"btn_gfwz_normal", true, [](SkinImageSet& s) -> ImageSlot& { return s.links[0].state[0]; }},
      {"btn_gfwz_active", false, [](SkinImageSet& s) -> ImageSlot& { return s.links[0].state[1]; }},
      {"btn_zczh_normal", true, [](SkinImageSet& s) -> ImageSlot& { return s.links[1].state[0]; }},
      {"btn_zczh_active", false, [](SkinImageSet& s) -> ImageSlot& { return s.links[1].state[1]; }},
      {"btn_yxcz_normal", true, [](SkinImageSet& s) -> ImageSlot& { return s.links[2].state[0]; }},
      {"btn_yxcz_active", false, [](SkinImageSet& s) -> ImageSlot& { return s.links[2].state[1]; }},
      {"btn_khfw_normal", true, [](SkinImageSet& s) -> ImageSlot& { return s.links[3].state[0]; }},
      {"btn_khfw_active", false, [](SkinImageSet& s) -> ImageSlot& { return s.links[3].state[1]; }},
      {"selectserverbkg", true, [](SkinImageSet& s) -> ImageSlot& { return s.current_server_frame; }},
      {"selectserverbkg", true, [](SkinImageSet& s) -> ImageSlot& { return s.last_server_frame; }},
      {"ck_select_normal", true, [](SkinImageSet& s) -> ImageSlot& { return s.select_server.state[0]; }},
      {"ck_select_down", false, [](SkinImageSet& s) -> ImageSlot& { return s.select_server.state[2]; }},
      {"ck_select_active", false, [](SkinImageSet& s) -> ImageSlot& { return s.select_server.state[1]; }},
      {"icon_new", false, [](SkinImageSet& s) -> ImageSlot& { return s.new_badge; }},
      {"icon_jian", false, [](SkinImageSet& s) -> ImageSlot& { return s.recommended_badge; }},
      {"scrollbarbg", false, [](SkinImageSet& s) -> ImageSlot& { return s.scrollbar.background; }},
      {"arrow_top_normal", false, [](SkinImageSet& s) -> ImageSlot& { return s.scrollbar.top_arrow.state[0]; }},
      {"arrow_top_down", false, [](SkinImageSet& s) -> ImageSlot& { return s.scrollbar.top_arrow.state[2]; }},
      {"arrow_top_active", false, [](SkinImageSet& s) -> ImageSlot& { return s.scrollbar.top_arrow.state[1]; }},
      {"arrow_bot_normal", false, [](SkinImageSet& s) -> ImageSlot& { return s.scrollbar.bottom_arrow.state[0]; }},
      {"arrow_bot_down", false, [](SkinImageSet& s) -> ImageSlot& { return s.scrollbar.bottom_arrow.state[2]; }},
      {"arrow_bot_active", false, [](SkinImageSet& s) -> ImageSlot& { return s.scrollbar.bottom_arrow.state[1]; }},
      {"face_normal", false, [](SkinImageSet& s) -> ImageSlot& { return s.scrollbar.thumb.state[0]; }},
      {"face_down", false, [](SkinImageSet& s) -> ImageSlot& { return s.scrollbar.thumb.state[2]; }},
      {"face_active", false, [](SkinImageSet& s) -> ImageSlot& { return s.scrollbar.thumb.state[1]; }},
      {"zone_statu_green", false, [](SkinImageSet& s) -> ImageSlot& { return s.light_green; }},
      {"zone_statu_red", false, [](SkinImageSet& s) -> ImageSlot& { return s.light_red; }},
      {"zone_statu_yellow", false, [](SkinImageSet& s) -> ImageSlot& { return s.light_yellow; }},
      {"zone_statu_gray", false, [](SkinImageSet& s) -> ImageSlot& { return s.light_gray; }},
      {"min_normal", true, [](SkinImageSet& s) -> ImageSlot& { return s.minimise.state[0]; }},
      {"min_active", true, [](SkinImageSet& s) -> ImageSlot& { return s.minimise.state[1]; }},
      {"min_down", true, [](SkinImageSet& s) -> ImageSlot& { return s.minimise.state[2]; }},
      {"cur_sel_srv", true, [](SkinImageSet& s) -> ImageSlot& { return s.current_server; }},
      {"lst_sel_srv", true, [](SkinImageSet& s) -> ImageSlot& { return s.last_server; }},
      {"pic_god_girl", true, [](SkinImageSet& s) -> ImageSlot& { return s.god_girl; }},
      {"btn_entergame_normal", true, [](SkinImageSet& s) -> ImageSlot& { return s.enter_game.state[0]; }},
      {"btn_entergame_down", false, [](SkinImageSet& s) -> ImageSlot& { return s.enter_game.state[2]; }},
      {"btn_entergame_active", false, [](SkinImageSet& s) -> ImageSlot& { return s.enter_game.state[1]; }},
      {"btn_entergame_disable", false, [](SkinImageSet& s) -> ImageSlot& { return s.enter_game.state[3]; }},
      {"cb_voice_close", true, [](SkinImageSet& s) -> ImageSlot& { return s.voice.state[0]; }},  // the open picture is asked for only after the closed one
      {"cb_voice_open", false, [](SkinImageSet& s) -> ImageSlot& { return s.voice.state[2]; }},
  };
  return table;
}

SkinImageSet LoadSkinImages(SkinImageSource& source) {
  SkinImageSet set;
  for (const SkinImageRow& row : SkinImageTable()) {
    ImageSlot image = source.Fetch(row.name);
    // A miss on a row with stop set records its name and leaves that slot and all later ones
    // empty. With the no_rcd_bg skin, background fills, rcd_bg misses and stopped_at becomes
    // "rcd_bg". With no_voice_close, every slot up to cb_voice_close is filled and cb_voice_open
    // is never asked for.
    if (!image && row.stop) {
      set.stopped_at = row.name;
      break;
    }
    // A miss on a row without stop moves in an empty pointer, so that slot stays empty and
    // fetching goes on.
    row.slot(set) = std::move(image);
  }
  return set;
}

ZoneButtonImages LoadZoneButtonImages(SkinImageSource& source) {
  ZoneButtonImages images;
  const char* const zone_names[] = {"zone_normal", "zone_active", "zone_down"};
  const char* const recommended_names[] = {"zone_rcd_normal", "zone_rcd_active", "zone_rcd_down"};
  // Nothing stops here: all six names are fetched and a missing picture leaves its slot empty.
  // State 3 stays empty for both buttons.
  for (size_t i = 0; i < 3; ++i) images.zone.state[i] = source.Fetch(zone_names[i]);
  for (size_t i = 0; i < 3; ++i) images.recommended.state[i] = source.Fetch(recommended_names[i]);
  return images;
}

std::vector<std::string> WindowImageNames() {
  std::vector<std::string> names;
  for (const SkinImageRow& row : SkinImageTable()) {
    // The linear search drops repeated table names and keeps the first position. The 56 rows yield
    // 52 names, since Progress_Background, Progress_Border, Progress_Step and selectserverbkg each
    // appear twice.
    if (std::ranges::find(names, row.name) == names.end()) names.emplace_back(row.name);
  }
  // The zone names are appended without that check because none is in the table, so the list ends
  // with them, 58 names in all.
  for (const char* name : {"zone_normal", "zone_active", "zone_down", "zone_rcd_normal", "zone_rcd_active", "zone_rcd_down"}) {
    names.emplace_back(name);
  }
  return names;
}

}  // namespace corvane
