#pragma once

#include <array>
#include <span>

#include "controls/zr_button.h"
#include "controls/zr_picture.h"
#include "controls/zr_progress.h"
#include "controls/zr_scrollbar.h"
#include "skin/skin_images.h"

namespace corvane {

// The window's controls that take skin pictures.
struct SkinnedControls {
  TZrButton& start;
  TZrProgress& total_progress;
  TZrProgress& item_progress;
  TZrButton& close;
  std::array<TZrButton*, 4> links;  // ZrBtn1 to ZrBtn4
  TZrPicture& current_server_frame;
  TZrPicture& last_server_frame;
  TZrButton& select_server;
  TZrScrollbar& scrollbar;
  TZrButton& minimise;
  TZrPicture& current_server;
  TZrPicture& last_server;
  TZrPicture& god_girl;
  TZrButton& enter_game;
  TZrCheckBox& voice;
};

// The pictures the window keeps and draws itself (badges are lent to the zone buttons).
struct WindowPictures {
  ImageSlot background;  // its size becomes the window's client size
  ImageSlot zone_panel;
  ImageSlot new_badge;
  ImageSlot recommended_badge;
  ImageSlot light_green;
  ImageSlot light_red;
  ImageSlot light_yellow;
  ImageSlot light_gray;
};

// Hands every control picture of the set to its control, which owns it from then on, and sizes
// the controls whose size is their picture's: the two server frames, the server pictures, the
// decoration, the select and enter buttons, and the scroll bar's width. A missing picture
// changes nothing. Returns what the window keeps.
WindowPictures PlaceSkinImages(SkinImageSet set, const SkinnedControls& controls);

// Gives each zone button its own copies of its block's pictures, cut to the size of
// "zone_normal", and that size. Without "zone_normal" the buttons keep their size and get no
// pictures; a picture smaller than that size is left out.
void PlaceZoneButtonImages(const ZoneButtonImages& images, std::span<TZrButton* const> zone_buttons,
                           std::span<TZrButton* const> recommended_buttons);

}  // namespace corvane
