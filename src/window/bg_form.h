#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "config/server_info.h"
#include "config/settings.h"
#include "controls/control_host.h"
#include "gfx/image.h"
#include "skin/skin_images.h"
#include "skin/skin_library.h"
#include "ui/message_loop.h"
#include "ui/window.h"
#include "ui/window_system.h"
#include "update/update_thread.h"
#include "window/launcher_controls.h"
#include "window/skin_placement.h"
#include "window/window_hooks.h"
#include "window/window_layouts.h"

namespace corvane {

inline constexpr char kLauncherClassName[] = "kv Launcher - YY";
inline constexpr char kApplicationTitle[] = "Corvane Client Launcher";
inline constexpr uint32_t kRunTimerId = 1;
inline constexpr uint32_t kUpdateTimerId = 2;
inline constexpr uint32_t kRunTimerMs = 100;
inline constexpr uint32_t kUpdateTimerMs = 30;

// What the launcher window takes from its surroundings.
struct BGFormContext {
  MessageLoop& loop;
  WindowSystem& system;
  // The installation (code page 936), ending with a separator: the skin library, the settings
  // files and the update's files are there.
  std::string program_folder;
  WindowHooks hooks;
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

  // The controls go before the pictures they borrow (badges) and the run that posts to them.
  ControlHost host_;
  LauncherControls controls_;
  // Last: destroyed first, so a run never outlives the state its messages would touch.
  std::unique_ptr<TUpdateThread> update_thread_;
};

}  // namespace corvane
