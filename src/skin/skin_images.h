#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "skin/skin_image_source.h"

namespace corvane {

using ImageSlot = std::unique_ptr<Image>;

// The pictures of a button by state: 0 normal, 1 active (pointer over), 2 down, 3 disabled.
struct ButtonImages {
  std::array<ImageSlot, 4> state;
};

struct ProgressImages {
  ImageSlot background;
  ImageSlot border;
  ImageSlot step;
};

struct ScrollbarImages {
  ImageSlot background;
  ButtonImages top_arrow;
  ButtonImages bottom_arrow;
  ButtonImages thumb;
};

// The window's skin pictures by where they go. The set owns each picture until the window
// hands it on to a control; an empty slot is a picture the skin does not have (or that was not
// fetched because an earlier one was missing).
struct SkinImageSet {
  ImageSlot background;
  ImageSlot zone_panel;
  ButtonImages start;
  ProgressImages total_progress;
  ProgressImages item_progress;
  ButtonImages close;
  std::array<ButtonImages, 4> links;  // ZrBtn1 to ZrBtn4: normal and active only
  ImageSlot current_server_frame;
  ImageSlot last_server_frame;
  ButtonImages select_server;
  ImageSlot new_badge;
  ImageSlot recommended_badge;
  ScrollbarImages scrollbar;
  ImageSlot light_green;
  ImageSlot light_red;
  ImageSlot light_yellow;
  ImageSlot light_gray;
  ButtonImages minimise;
  ImageSlot current_server;
  ImageSlot last_server;
  ImageSlot god_girl;
  ButtonImages enter_game;
  ButtonImages voice;  // slot 0 unchecked, slot 2 checked

  // The missing picture that ended the fetching, or empty when the whole table was fetched.
  std::string stopped_at;
};

// One row of the fetch table.
struct SkinImageRow {
  const char* name;
  bool stop;  // when missing, nothing after it is fetched
  ImageSlot& (*slot)(SkinImageSet&);
};

// The window's pictures in the order they are fetched.
const std::vector<SkinImageRow>& SkinImageTable();

// Fetches the table in order, each picture into its slot, stopping at the first missing picture
// whose row says so.
SkinImageSet LoadSkinImages(SkinImageSource& source);

// The zone buttons' pictures, fetched when the buttons are made.
struct ZoneButtonImages {
  ButtonImages zone;         // "zone_normal", "zone_active", "zone_down"
  ButtonImages recommended;  // "zone_rcd_normal", "zone_rcd_active", "zone_rcd_down"
};
ZoneButtonImages LoadZoneButtonImages(SkinImageSource& source);

// Every picture name the window asks for, each once, in the order first asked.
std::vector<std::string> WindowImageNames();

}  // namespace corvane
