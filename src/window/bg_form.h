#pragma once

#include <cstdint>
#include <functional>
#include <vector>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "config/server_config.h"
#include "config/server_info.h"
#include "config/settings.h"
#include "controls/control_host.h"
#include "gfx/image.h"
#include "net/probe/udp_echo_server.h"
#include "platform/adapter_address.h"
#include "platform/browser.h"
#include "platform/process.h"
#include "skin/skin_images.h"
#include "skin/skin_library.h"
#include "ui/message_loop.h"
#include "ui/window.h"
#include "ui/window_system.h"
#include "update/update_thread.h"
#include "webview/web_view.h"
#include "window/launcher_controls.h"
#include "window/server_list_loader.h"
#include "window/skin_placement.h"
#include "window/window_hooks.h"
#include "window/window_layouts.h"
#include "window/zone_hint.h"
#include "window/zone_panel.h"

namespace corvane {

inline constexpr char kLauncherClassName[] = "kv Launcher - YY";
inline constexpr char kApplicationTitle[] = "Corvane Client Launcher";
inline constexpr uint32_t kRunTimerId = 1;
inline constexpr uint32_t kUpdateTimerId = 2;
inline constexpr uint32_t kRunTimerMs = 100;
inline constexpr uint32_t kUpdateTimerMs = 30;
// Posted by the thread that read config.dat.
inline constexpr uint32_t WM_SERVERLISTREAD = WM_USER + 120;
// Where the news page goes on the window's face.
inline constexpr ViewArea kNewsArea{40, 161, 738, 239};

// What the launcher window takes from its surroundings.
struct BGFormContext {
  BGFormContext(MessageLoop& loop_in, WindowSystem& system_in, std::string folder, WindowHooks hooks_in = {})
      : loop(loop_in), system(system_in), program_folder(std::move(folder)), hooks(std::move(hooks_in)) {}

  MessageLoop& loop;
  WindowSystem& system;
  // The installation (code page 936), ending with a separator: the skin library, the settings
  // files and the update's files are there.
  std::string program_folder;
  WindowHooks hooks;
  // The news view's maker; none: no news page.
  WebViewFactory* web_views = nullptr;
  // The game servers' echo port and the server list's name resolution.
  uint16_t echo_port = kEchoProbePort;
  ServerListOptions server_list;
  // Opens an address (code page 936) in the player's browser; error says why it did not.
  std::function<bool(std::string_view address, std::string* error)> open_browser =
      [](std::string_view address, std::string* error) { return OpenInBrowser(address, error); };
  // The adapter hardware addresses the report code is made from.
  std::function<std::string(int index)> adapter_text = [](int index) { return AdapterAddressText(index); };
};

// The launcher's main window: it loads the skin, checks and updates the installation through one
// update run at a time, shows the progress in three layouts and composes its face from the skin
// and its controls. Free of any window-system type: it is driven through ui::WindowSystem and
// the messages of its ui::Window. Create, use and destroy it on the loop's thread; the loop must
// outlive it.
class TBGForm {
public:
  // FormCreate: when the skin library is missing it shows its box and ends the application.
  explicit TBGForm(BGFormContext context);
  // FormDestroy: a run still in progress is stopped and awaited.
  ~TBGForm();
  TBGForm(const TBGForm&) = delete;
  TBGForm& operator=(const TBGForm&) = delete;

  WindowHandle Handle() const { return window_.Handle(); }
  // The application has been told to end.
  bool Ending() const { return ending_; }
  const LauncherControls& Controls() const { return controls_; }
  WindowLayout Layout() const { return layout_; }
  // The status text of the last WM_STATUSTEXT or of the window itself (code page 936).
  const std::string& StatusText() const { return status_text_; }
  bool UpdateRunning() const { return update_thread_ != nullptr; }
  int32_t UpdateMode() const { return update_mode_; }
  const TServerInfo& SelectedServer() const { return selected_server_; }
  // After the first run-timer tick.
  const ZonePanel* Zones() const { return zone_panel_.get(); }
  const TServerList& Servers() const { return *servers_; }
  const ZoneHint& Hint() const { return hint_; }
  // Reading config.dat is in progress.
  bool ServersLoading() const { return server_loader_ != nullptr; }

private:
  // bg_form.cpp: creation, messages, timers, clicks, closing.
  void FormCreate();
  void HandleMessage(const Message& message);
  void HandleMessageCaught(const Message& message);
  void HandleMouse(const Message& message);
  void RunTimerTimer();
  void InitialiseWindow();
  void ZrStartClick();
  void btnSelServerClick();
  void ZrCloseClick();
  void ZrminClick();
  void OnShowLauncher();
  void CloseWindow();
  void FormHide();
  void EndApplication();
  void ShowBox(std::string_view text_utf8, std::string_view caption_utf8, MessageBoxIcon icon);
  void Trace(std::string_view line) const;
  void WatchClients();

  // bg_form_zones.cpp: the zone panel.
  void CreateZoneButtons();
  void LoadServers();
  void ServerListRead();
  void SelectZone(TZrControl& button);
  void ZoneButtonPointer(TZrControl& button);
  void ZoneButtonLeft(TZrControl& button);
  void TickZonePanel();
  void TraceLights() const;

  // bg_form_launch.cpp: the game launch.
  bool LaunchGame();
  void LaunchFailed(const std::string& reason);

  // bg_form_web.cpp: the link buttons, the news view and the report.
  void ConnectLinkButtons();
  void OpenAddress(const std::string& address);
  void NewsNewWindow(const std::string& address_utf8);
  void OpenReport();
  void ShowNews(bool shown);

  // bg_form_update.cpp: update runs and what they report.
  bool StartUpdateThread();
  void StopUpdateThread();
  void OnUpdateDone(MessageParam result, MessageParam mode);
  void ClientRunDone(UpdateResult result);
  void ZoneRunDone(UpdateResult result);
  void ShowFinished(const char* prompt_utf8);
  void ShowFailure();
  void ShowReady(UpdateResult result);
  void UpdateTimerTimer();
  void Blink();
  void SetPrompt(std::string_view text_utf8);
  void SetStatusText(std::string text);
  void SetLayout(WindowLayout layout);
  void CheckLauncherUpdate();
  void CheckSkinArchive();
  void HandOver();

  // bg_form_face.cpp: the skin and the composition.
  void LoadSkinImages();
  void Recompose();
  std::unique_ptr<Image> ComposeFace() const;
  void ShowFirstFace(const Image& face);
  void CompositionFailed();

  BGFormContext context_;
  LauncherSettings settings_;
  Window window_;
  std::unique_ptr<ScreenWindow> screen_;
  std::unique_ptr<SkinLibrary> skin_library_;
  // The window's own pictures (background, zone panel, badges, lights); the controls own theirs.
  WindowPictures images_;
  bool images_loaded_ = false;
  bool face_shown_ = false;
  bool ending_ = false;
  WindowLayout layout_ = WindowLayout::kProgress;
  bool initialised_trace_ = false;  // the first layout is traced even when it is the start value

  std::string status_text_;
  std::string speed_text_;
  // Unsigned, so totals above 2 GiB that a run scales into 32 bits keep moving.
  uint32_t total_position_ = 0;
  uint32_t total_max_ = 0;
  uint32_t item_position_ = 0;
  uint32_t item_max_ = 0;

  TServerInfo selected_server_;
  int32_t update_mode_ = 0;
  uint32_t last_blink_start_ = 0;
  uint32_t last_blink_toggle_ = 0;
  std::minstd_rand blink_random_{std::random_device{}()};
  bool blinking_ = false;
  bool start_pressed_ = false;
  bool hidden_ = false;
  bool initialised_ = false;
  bool report_pending_ = false;
  // The zone layout has been shown: the lights are drawn from then on.
  bool zone_panel_opened_ = false;
  PixelPoint pointer_;
  std::vector<ZoneLight> lights_drawn_;
  ZoneHint hint_;
  bool reload_servers_ = false;

  struct RunningClient {
    int32_t id = 0;
    ChildProcess process;
  };
  std::vector<RunningClient> running_clients_;

  // The probe goes after the list that registered on it.
  std::unique_ptr<TUDPEchoServer> echo_probe_;
  std::unique_ptr<UdpEchoChannel> echo_channel_;
  std::unique_ptr<TServerConfig> servers_;

  // The controls go before the pictures they borrow (badges) and the run that posts to them.
  ControlHost host_;
  LauncherControls controls_;
  std::unique_ptr<ZonePanel> zone_panel_;
  // A child of the screen window: goes before it.
  std::unique_ptr<WebView> news_view_;
  std::unique_ptr<ServerListLoader> server_loader_;
  // What the last run handed over at its end (only a check run that asked for work does), for the
  // next run to start.
  std::shared_ptr<TCheckedInstallation> earlier_check_;
  // Last: destroyed first, so a run never outlives the state its messages would touch.
  std::unique_ptr<TUpdateThread> update_thread_;
};

}  // namespace corvane
