/*
 * Manages the zone panel. Its buttons are made with the skin's badges and wired to selection and
 * the latency hint. The server list is read from config.dat on a ServerListLoader thread that
 * posts WM_SERVERLISTREAD. That result fills or empties the panel and restores the last server and
 * the voice choice from the client ini. TickZonePanel advances the hint and the lights, and asks
 * the host for a recomposition only when either changed.
 */
#include "window/bg_form.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/codepage.h"

namespace corvane {

void TBGForm::CreateZoneButtons() {
  // The badges the buttons borrow are the window's pictures.
  if (!images_loaded_) LoadSkinImages();
  zone_panel_ = std::make_unique<ZonePanel>(host_, controls_.ZrScrollbar);
  if (skin_library_) {
    // Without a skin library the buttons get no images.
    zone_panel_->SetImages(LoadZoneButtonImages(*skin_library_), images_.new_badge.get(),
                           images_.recommended_badge.get());
  }
  // Zone and recommended buttons get the same handlers.
  for (const auto* block : {&zone_panel_->ZoneButtons(), &zone_panel_->RecommendedButtons()}) {
    for (TZrButton* button : *block) {
      button->OnClick = [this](TZrControl& sender) { SelectZone(sender); };
      button->OnMouseEnter = [this](TZrControl& sender) { ZoneButtonPointer(sender); };
      // The event's coordinates are ignored; the hint uses pointer_.
      button->OnMouseMove = [this](TZrControl& sender, int, int) { ZoneButtonPointer(sender); };
      button->OnMouseLeave = [this](TZrControl& sender) { ZoneButtonLeft(sender); };
    }
  }
  controls_.ZrScrollbar.OnChanged = [this](TZrControl&) {
    zone_panel_->ShowZonePage(*servers_);
    TickZonePanel();
  };
}

// Read on a thread of its own: the host names in config.dat may take the resolver seconds.
void TBGForm::LoadServers() {
  // A request made during a read is remembered, so any number of requests during one read make
  // exactly one more read.
  if (server_loader_) {
    reload_servers_ = true;
    return;
  }
  server_loader_ = std::make_unique<ServerListLoader>(window_.Handle(), WM_SERVERLISTREAD,
                                                      context_.program_folder + std::string(kConfigDatName),
                                                      context_.server_list);
}

void TBGForm::ServerListRead() {
  // A message with no read in progress is ignored.
  if (!server_loader_) return;
  ServerListLoader::Result read = server_loader_->Take();
  // The loader is destroyed before the list is used, so ServersLoading turns false and LoadServers
  // can start again.
  server_loader_.reset();
  // The lists are taken even from a failed read; the panel is then emptied, so no button points
  // into them.
  servers_->TakeListsFrom(*read.list);
  if (!read.error.empty()) {
    std::fprintf(stderr, "corvane: config.dat: %s\n", read.error.c_str());
    Trace("servers failed: " + read.error);
  }
  // A list that stopped part way offers nothing: no button may point into it.
  const bool ok = read.ok && read.error.empty();
  if (ok) {
    const GameClientIni ini(context_.program_folder + std::string(kGameClientIniName));
    controls_.cbVoice.SetChecked(ini.ReadVoice());
    // The last server is restored only if the new list holds it; otherwise the previous selection
    // stays.
    if (const TServerInfo* server = servers_->FindServer(ini.ReadLastServer())) {
      selected_server_ = *server;
      controls_.lbCurSelSrv.SetWideText(server->Name);
      controls_.lbLstSelSrv.SetWideText(server->Name);
    }
    zone_panel_->Fill(*servers_);
  } else {
    zone_panel_->Empty();
  }
  // On failure both counts are reported as 0.
  Trace("servers " + std::to_string(ok ? servers_->Recommended().size() : 0) + " recommended " +
        std::to_string(ok ? servers_->Zones().size() : 0) + " zones, selected " + std::to_string(selected_server_.Id));
  TickZonePanel();
  // A reload asked for during this read starts now.
  if (reload_servers_) {
    reload_servers_ = false;
    LoadServers();
  }
}

void TBGForm::SelectZone(TZrControl& button) {
  const TServerInfo* server = zone_panel_->ServerOf(button, *servers_);
  // A button the panel maps to no server is ignored.
  if (server == nullptr) return;
  selected_server_ = *server;
  controls_.lbCurSelSrv.SetWideText(server->Name);
  // Start is enabled only when no run is in progress.
  if (!update_thread_) controls_.ZrStart.SetEnabled(true);
  Trace("zone " + std::to_string(server->Id) + " " + WideToUtf8(server->Name));
}

void TBGForm::TraceLights() const {
  std::string line = "lights";
  for (const ZoneLight light : lights_drawn_) line += std::string(" ") + ZoneLightName(light);
  Trace(line);
}

void TBGForm::ZoneButtonPointer(TZrControl& button) { hint_.PointerAt(&button, pointer_.x, pointer_.y, MsTicks()); }

void TBGForm::ZoneButtonLeft(TZrControl& button) {
  hint_.Leave(&button);
  TickZonePanel();
}

// The hint and the lights follow the pointer and the probe's values of the moment.
void TBGForm::TickZonePanel() {
  if (!zone_panel_) return;
  // The text is rebuilt each tick from the hovered server's latency, so it follows the probe; with
  // no button it is empty.
  const TServerInfo* hovered = hint_.Button() ? zone_panel_->ServerOf(*hint_.Button(), *servers_) : nullptr;
  bool changed = hint_.Tick(MsTicks(), hovered ? LatencyHintText(hovered->Latency) : std::u16string());
  if (hint_.Shown() && changed) Trace("hint " + WideToUtf8(hint_.Text()));
  // The lights are compared with those last drawn, so unchanged lights cause no recomposition.
  if (zone_panel_opened_) {
    std::vector<ZoneLight> lights = zone_panel_->Lights(*servers_);
    if (lights != lights_drawn_) {
      lights_drawn_ = std::move(lights);
      changed = true;
      TraceLights();
    }
  }
  if (changed) host_.RequestRecompose(0);
}

}  // namespace corvane
