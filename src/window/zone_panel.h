#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "config/server_list.h"
#include "controls/control_host.h"
#include "controls/zr_button.h"
#include "controls/zr_scrollbar.h"
#include "gfx/canvas.h"
#include "skin/skin_images.h"
#include "window/skin_placement.h"

namespace corvane {

inline constexpr int kZoneBlockSize = 8;
inline constexpr int kZoneColumns = 4;
inline constexpr uint32_t kClBlack = 0x00000000;

// Where a zone button's server is: checked against the list at every use, so a button never
// refers to a record that a reload freed or moved.
struct ZoneRef {
  bool recommended = false;
  int32_t index = 0;
  int32_t id = 0;
};

// The light of a round trip: red from 600 ms, yellow from 400, green below, gray when unknown.
enum class ZoneLight { kGray, kGreen, kYellow, kRed };
ZoneLight LightFor(int32_t latency_ms);
const char* ZoneLightName(ZoneLight light);

// The zone panel's 16 buttons: eight recommended servers in the upper block, a page of eight
// zones in the lower one, paged by the scroll bar by rows of four. The buttons refer to servers
// by list position and id; the list stays with the window.
class ZonePanel {
public:
  // Makes the buttons on the host after the controls made so far, hidden, at their grid places.
  ZonePanel(ControlHost& host, TZrScrollbar& scrollbar);

  // Gives the buttons their pictures and the badges they show (borrowed from the window).
  void SetImages(const ZoneButtonImages& images, const Image* new_badge, const Image* recommended_badge);

  // Fills both blocks from the list (the first eight recommended servers, the zones from the
  // scroll position); the bar is shown with more than eight zones, else hidden and reset.
  void Fill(const TServerList& list);
  // Hides every button and the bar: nothing to choose.
  void Empty();
  // The lower block from the bar's position.
  void ShowZonePage(const TServerList& list);

  // The server a button shows, while the list still holds it there; null otherwise.
  const TServerInfo* ServerOf(const TZrControl& button, const TServerList& list) const;
  static const TServerInfo* Resolve(const ZoneRef& ref, const TServerList& list);

  // The lights of the servers shown, upper block first, by their latency of the moment.
  std::vector<ZoneLight> Lights(const TServerList& list) const;
  // Draws them at their places.
  void DrawZoneStatus(Canvas& canvas, const TServerList& list, const WindowPictures& pictures) const;

  const std::array<TZrButton*, kZoneBlockSize>& ZoneButtons() const { return zone_buttons_; }
  const std::array<TZrButton*, kZoneBlockSize>& RecommendedButtons() const { return recommended_buttons_; }

private:
  struct Slot {
    TZrButton* button = nullptr;
    std::optional<ZoneRef> ref;
  };
  void FillButton(Slot& slot, const TServerInfo& server, ZoneRef ref);
  static void Hide(Slot& slot);
  const Slot* SlotOf(const TZrControl& button) const;
  // Calls draw(server, block top, k) for every server that has a light, upper block first.
  template <class Draw>
  void ForEachLight(const TServerList& list, Draw draw) const;

  TZrScrollbar& scrollbar_;
  std::array<Slot, kZoneBlockSize> zones_;
  std::array<Slot, kZoneBlockSize> recommended_;
  std::array<TZrButton*, kZoneBlockSize> zone_buttons_{};
  std::array<TZrButton*, kZoneBlockSize> recommended_buttons_{};
  const Image* new_badge_ = nullptr;
  const Image* recommended_badge_ = nullptr;
};

}  // namespace corvane
