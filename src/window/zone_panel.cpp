/*
 * Lays out and fills the zone panel's two blocks of buttons and draws their latency lights. The
 * constructor creates hidden buttons at their grid places. Fill and ShowZonePage then give each
 * visible button a server and a ZoneRef of block, index and id, which ServerOf later resolves
 * against the current list, and Empty hides them all. The scroll bar's position, counted in rows
 * of kZoneColumns, picks the first zone of the lower page both for the buttons and for
 * ForEachLight, so the lights follow the same paging as the buttons.
 */
#include "window/zone_panel.h"

#include "window/launcher_controls.h"

namespace corvane {
namespace {

constexpr int kColumnStep = 156;
constexpr int kRowStep = 42;
constexpr int kButtonLeft = 80;
constexpr int kLightLeft = 67;
constexpr int kRecommendedTop = 204;
constexpr int kZoneTop = 310;
// Lights sit three pixels above their buttons.
constexpr int kLightRise = 3;
constexpr int kPageRows = 2;
constexpr uint8_t kRecommendedBadge = 1;
constexpr uint8_t kNewBadge = 2;

// Slot k sits in column k mod kZoneColumns and row k / kZoneColumns of its block: k = 5 gives left
// 80 + 156 = 236 and top block_top + 42.
int ColumnLeft(int k) { return kButtonLeft + kColumnStep * (k % kZoneColumns); }
int RowTop(int block_top, int k) { return block_top + kRowStep * (k / kZoneColumns); }

// Recommended buttons get bold black text; zone buttons get plain yellow text.
ControlFont BlockFont(bool recommended) {
  ControlFont font;
  font.color = recommended ? kClBlack : kClYellow;
  font.bold = recommended;
  return font;
}

const ServerList& ListOf(const TServerList& list, bool recommended) {
  return recommended ? list.Recommended() : list.Zones();
}

const Image* LightImage(ZoneLight light, const WindowPictures& pictures) {
  switch (light) {
    case ZoneLight::kGray:
      return pictures.light_gray.get();
    case ZoneLight::kGreen:
      return pictures.light_green.get();
    case ZoneLight::kYellow:
      return pictures.light_yellow.get();
    case ZoneLight::kRed:
      return pictures.light_red.get();
  }
  // Only a value outside the enumeration reaches here, and no light is drawn for it.
  return nullptr;
}

void DrawLight(Canvas& canvas, const TServerInfo& server, const WindowPictures& pictures, int block_top, int k) {
  const Image* image = LightImage(LightFor(server.Latency), pictures);
  if (image == nullptr) return;
  // The light follows its button's column but starts from kLightLeft, so it sits 13 px left of the
  // button.
  canvas.DrawImage(*image, static_cast<float>(kLightLeft + kColumnStep * (k % kZoneColumns)),
                   static_cast<float>(RowTop(block_top, k) - kLightRise));
}

}  // namespace

ZoneLight LightFor(int32_t latency_ms) {
  // Boundaries: 399 ms is green, 400 and 599 are yellow, 600 is red; a negative value means
  // unknown.
  if (latency_ms < 0) return ZoneLight::kGray;
  if (latency_ms >= 600) return ZoneLight::kRed;
  if (latency_ms >= 400) return ZoneLight::kYellow;
  return ZoneLight::kGreen;
}

const char* ZoneLightName(ZoneLight light) {
  switch (light) {
    case ZoneLight::kGray:
      return "gray";
    case ZoneLight::kGreen:
      return "green";
    case ZoneLight::kYellow:
      return "yellow";
    case ZoneLight::kRed:
      return "red";
  }
  return "";
}

ZonePanel::ZonePanel(ControlHost& host, TZrScrollbar& scrollbar) : scrollbar_(scrollbar) {
  // The zone buttons are created first, then the recommended ones, each block in slot order.
  for (const bool recommended : {false, true}) {
    auto& slots = recommended ? recommended_ : zones_;
    auto& buttons = recommended ? recommended_buttons_ : zone_buttons_;
    for (int k = 0; k < kZoneBlockSize; ++k) {
      TZrButton& button = host.Create<TZrButton>();
      button.SetVisible(false);
      button.SetFont(BlockFont(recommended));
      // The button keeps its own width and height; only its position is set here.
      button.SetBounds(ColumnLeft(k), RowTop(recommended ? kRecommendedTop : kZoneTop, k), button.Width(),
                       button.Height());
      slots[static_cast<size_t>(k)].button = &button;
      buttons[static_cast<size_t>(k)] = &button;
    }
  }
}

void ZonePanel::SetImages(const ZoneButtonImages& images, const Image* new_badge, const Image* recommended_badge) {
  PlaceZoneButtonImages(images, zone_buttons_, recommended_buttons_);
  new_badge_ = new_badge;
  recommended_badge_ = recommended_badge;
}

void ZonePanel::Fill(const TServerList& list) {
  // Every recommended slot is hidden first, so slots past the list's end stay hidden after a
  // reload with fewer servers.
  for (Slot& slot : recommended_) Hide(slot);
  const ServerList& recommended = list.Recommended();
  // At most kZoneBlockSize recommended servers get a button; any further ones are not shown by
  // this panel.
  for (size_t k = 0; k < recommended.size() && k < recommended_.size(); ++k) {
    FillButton(recommended_[k], *recommended[k], {true, static_cast<int32_t>(k), recommended[k]->Id});
  }
  const size_t zones = list.Zones().size();
  if (zones > static_cast<size_t>(kZoneBlockSize)) {
    // The bar counts rows: 10 zones give (10 + 3) / 4 = 3 rows with a page of 2, while 8 or fewer
    // zones hide the bar.
    scrollbar_.SetMax(static_cast<int>((zones + kZoneColumns - 1) / kZoneColumns));
    scrollbar_.SetPageSize(kPageRows);
    // A reload with fewer zones may leave the old position past the end.
    scrollbar_.SetPosition(scrollbar_.Position());
    scrollbar_.SetVisible(true);
  } else {
    scrollbar_.SetVisible(false);
    // Resetting to 0 makes ShowZonePage start from the first zone whenever the bar is hidden.
    scrollbar_.SetPosition(0);
  }
  ShowZonePage(list);
}

void ZonePanel::Empty() {
  for (Slot& slot : recommended_) Hide(slot);
  for (Slot& slot : zones_) Hide(slot);
  scrollbar_.SetVisible(false);
  scrollbar_.SetPosition(0);
}

void ZonePanel::ShowZonePage(const TServerList& list) {
  const ServerList& zones = list.Zones();
  // The position is in rows, so position 1 starts the page at zone 4.
  size_t index = static_cast<size_t>(scrollbar_.Position()) * kZoneColumns;
  for (Slot& slot : zones_) {
    if (index < zones.size()) {
      // The ref holds the zone's index in the whole list, not the slot number.
      FillButton(slot, *zones[index], {false, static_cast<int32_t>(index), zones[index]->Id});
      ++index;
    } else {
      Hide(slot);
    }
  }
}

void ZonePanel::FillButton(Slot& slot, const TServerInfo& server, ZoneRef ref) {
  slot.ref = ref;
  slot.button->SetWideText(server.Name);
  const Image* badge = nullptr;
  // Any other Recommend value shows no badge, which also clears a badge left from an earlier fill.
  if (server.Recommend == kRecommendedBadge) badge = recommended_badge_;
  if (server.Recommend == kNewBadge) badge = new_badge_;
  slot.button->SetBadge(badge);
  slot.button->SetVisible(true);
  slot.button->RequestRecompose();
}

void ZonePanel::Hide(Slot& slot) {
  // Clearing the ref makes ServerOf give null for this button until it is filled again.
  slot.ref.reset();
  slot.button->SetVisible(false);
}

const ZonePanel::Slot* ZonePanel::SlotOf(const TZrControl& button) const {
  for (const auto* block : {&zones_, &recommended_}) {
    for (const Slot& slot : *block) {
      if (slot.button == &button) return &slot;
    }
  }
  return nullptr;
}

const TServerInfo* ZonePanel::ServerOf(const TZrControl& button, const TServerList& list) const {
  const Slot* slot = SlotOf(button);
  // A button that is not in the panel, is hidden, or was never filled gives null.
  if (slot == nullptr || !slot->ref || !slot->button->Visible()) return nullptr;
  return Resolve(*slot->ref, list);
}

const TServerInfo* ZonePanel::Resolve(const ZoneRef& ref, const TServerList& list) {
  const ServerList& servers = ListOf(list, ref.recommended);
  // The index is range-checked and the id compared, so after a reload that shortened or reordered
  // the list the ref gives null rather than a different server.
  if (ref.index < 0 || static_cast<size_t>(ref.index) >= servers.size()) return nullptr;
  const TServerInfo* server = servers[static_cast<size_t>(ref.index)].get();
  return server->Id == ref.id ? server : nullptr;
}

template <class Draw>
void ZonePanel::ForEachLight(const TServerList& list, Draw draw) const {
  const ServerList& recommended = list.Recommended();
  // Uses the same cap as Fill and the same start and cap as ShowZonePage, so each light matches
  // one filled button.
  for (size_t k = 0; k < recommended.size() && k < static_cast<size_t>(kZoneBlockSize); ++k) {
    draw(*recommended[k], kRecommendedTop, static_cast<int>(k));
  }
  const ServerList& zones = list.Zones();
  const size_t first = static_cast<size_t>(scrollbar_.Position()) * kZoneColumns;
  for (size_t j = 0; first + j < zones.size() && j < static_cast<size_t>(kZoneBlockSize); ++j) {
    draw(*zones[first + j], kZoneTop, static_cast<int>(j));
  }
}

std::vector<ZoneLight> ZonePanel::Lights(const TServerList& list) const {
  std::vector<ZoneLight> lights;
  // Block top and slot number are not needed here; only the order of the lights matters.
  ForEachLight(list, [&](const TServerInfo& server, int, int) { lights.push_back(LightFor(server.Latency)); });
  return lights;
}

void ZonePanel::DrawZoneStatus(Canvas& canvas, const TServerList& list, const WindowPictures& pictures) const {
  // Without the red light picture no light is drawn at all, even when the others are loaded.
  if (!pictures.light_red) return;
  ForEachLight(list, [&](const TServerInfo& server, int block_top, int k) {
    DrawLight(canvas, server, pictures, block_top, k);
  });
}

}  // namespace corvane
