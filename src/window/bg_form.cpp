#include "window/bg_form.h"

#include <cstdio>
#include <exception>
#include <iterator>
#include <utility>

#include "platform/codepage.h"
#include "ui/messages.h"
#include "ui/post_message.h"
#include "ui/status_text.h"
#include "window/status_line.h"

namespace corvane {
namespace {

bool IsMouseMessage(uint32_t message) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSELEAVE:
      return true;
    default:
      return false;
  }
}

}  // namespace

TBGForm::TBGForm(BGFormContext context)
    : context_(std::move(context)),
      window_(context_.loop, kLauncherClassName, [this](const Message& message) { HandleMessage(message); }),
      host_(window_.Handle()),
      controls_(host_) {
  FormCreate();
}

TBGForm::~TBGForm() {
  StopUpdateThread();
  if (screen_) screen_->Hide();
}

void TBGForm::FormCreate() {
  skin_library_ = LoadSkinLibrary(context_.program_folder);
  if (!skin_library_) {
    ShowBox("资源文件丢失，请重新安装游戏！", "《Quellmar》运行错误", MessageBoxIcon::kError);
    EndApplication();
    return;
  }
  // Hidden until its first face is ready, instead of parked out of sight.
  screen_ = context_.system.CreateScreenWindow(window_.Handle(), kLauncherClassName, kApplicationTitle);
  // The probe first: the list registers on it.
  echo_probe_ = std::make_unique<TUDPEchoServer>();
  echo_channel_ = std::make_unique<UdpEchoChannel>(*echo_probe_);
  ServerConfigOptions server_options;
  static_cast<ServerListOptions&>(server_options) = context_.server_list;
  server_options.probe_port = context_.echo_port;
  servers_ = std::make_unique<TServerConfig>(*echo_channel_, server_options);
  settings_ = ReadLauncherSettings(context_.program_folder + std::string(kLauncherDatName));
  controls_.cbVoice.SetVisible(settings_.VoiceSwitch);
  window_.SetTimer(kRunTimerId, kRunTimerMs);
  CheckLauncherUpdate();
}

void TBGForm::HandleMessage(const Message& message) {
  // Nothing that fails in a handler may end the program: it is reported and the window goes on.
  try {
    HandleMessageCaught(message);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "corvane: launcher window, message 0x%X: %s\n", message.message, error.what());
    Trace(std::string("error ") + error.what());
  }
}

void TBGForm::HandleMessageCaught(const Message& message) {
  if (IsMouseMessage(message.message)) return HandleMouse(message);
  switch (message.message) {
    case WM_TIMER:
      if (message.wparam == kRunTimerId) RunTimerTimer();
      if (message.wparam == kUpdateTimerId) UpdateTimerTimer();
      return;
    case WM_RECOMPOSE:
      host_.RecomposeHandled();
      return Recompose();
    case WM_SHOWLAUNCHER:
      return OnShowLauncher();
    case WM_ITEMPROGRESS:
      item_position_ = message.wparam;
      item_max_ = message.lparam;
      return;
    case WM_TOTALPROGRESS:
      total_position_ = message.wparam;
      total_max_ = message.lparam;
      return;
    case WM_SPEED:
      if (message.lparam > 0) speed_text_ = SpeedText(message.wparam, message.lparam);
      return;
    case WM_STATUSTEXT:
      return SetStatusText(std::string(StatusTextOf(message)));
    case WM_UPDATEDONE:
      return OnUpdateDone(message.wparam, message.lparam);
    case WM_SERVERLISTREAD:
      return ServerListRead();
    case WM_SIZE:
      // Requests made while minimised were dropped: the face shown may be old.
      if (message.wparam == SIZE_RESTORED) Recompose();
      return;
    case WM_CLOSE:
      return CloseWindow();
    default:
      return;
  }
}

void TBGForm::HandleMouse(const Message& message) {
  // Where the hint of a zone button appears.
  if (message.message == WM_MOUSEMOVE) pointer_ = {PointXFromParam(message.lparam), PointYFromParam(message.lparam)};
  if (host_.HandleMouseMessage(message)) return;
  // FormMouseDown: the face around the controls moves the borderless window.
  if (message.message == WM_LBUTTONDOWN && screen_) screen_->BeginMoveDrag();
}

void TBGForm::RunTimerTimer() {
  // Only the game launch switches the timer on again.
  if (initialised_) return WatchClients();
  initialised_ = true;
  InitialiseWindow();
  StartUpdateThread();
  window_.SetTimer(kUpdateTimerId, kUpdateTimerMs);
  window_.KillTimer(kRunTimerId);
}

void TBGForm::InitialiseWindow() {
  ArrangeControls(controls_);
  SetPrompt("正在检查更新");
  controls_.ZrStart.OnClick = [this](TZrControl&) { ZrStartClick(); };
  controls_.ZrClose.OnClick = [this](TZrControl&) { ZrCloseClick(); };
  controls_.Zrmin.OnClick = [this](TZrControl&) { ZrminClick(); };
  controls_.btnSelServer.OnClick = [this](TZrControl&) { btnSelServerClick(); };
  controls_.btnEnterGame.OnClick = [this](TZrControl&) { btnSelServerClick(); };
  ConnectLinkButtons();
  SetLayout(WindowLayout::kProgress);
  CreateZoneButtons();
  LoadServers();
}

// One ended client goes per tick; the window closes once none runs and it is hidden.
void TBGForm::WatchClients() {
  for (auto client = running_clients_.rbegin(); client != running_clients_.rend(); ++client) {
    if (client->process.HasEnded()) {
      running_clients_.erase(std::next(client).base());
      break;
    }
  }
  if (selected_server_.Id > 0 && !update_thread_) controls_.ZrStart.SetEnabled(true);
  if (!running_clients_.empty()) return;
  if (hidden_) return CloseWindow();
  window_.KillTimer(kRunTimerId);
}

void TBGForm::ZrStartClick() {
  // The start button is enabled only once no run exists (see ShowReady), so the zone update
  // can never take the place of a client update still in progress.
  if (update_thread_) return;
  update_mode_ = 1;
  blinking_ = false;
  start_pressed_ = true;
  zone_panel_opened_ = true;
  SetLayout(WindowLayout::kZone);
}

void TBGForm::btnSelServerClick() {
  if (update_thread_ || selected_server_.Id <= 0) return;
  controls_.btnEnterGame.SetEnabled(false);
  StartUpdateThread();
}

void TBGForm::ZrCloseClick() { CloseWindow(); }

void TBGForm::ZrminClick() {
  if (screen_) screen_->Minimise();
}

void TBGForm::OnShowLauncher() {
  if (!screen_) return;
  if (screen_->IsMinimised()) {
    screen_->Restore();
    return;
  }
  hidden_ = false;
  if (face_shown_) screen_->Show();
  screen_->Present();
  Recompose();
}

void TBGForm::CloseWindow() {
  if (ending_) return;
  // FormCloseQuery: the run is stopped and awaited; no WM_UPDATEDONE follows.
  StopUpdateThread();
  // FormClose: the voice choice is kept for the game client.
  GameClientIni(context_.program_folder + std::string(kGameClientIniName)).WriteVoice(controls_.cbVoice.Checked());
  window_.KillTimer(kRunTimerId);
  window_.KillTimer(kUpdateTimerId);
  FormHide();
  EndApplication();
}

void TBGForm::FormHide() {
  hidden_ = true;
  if (!screen_) return;
  screen_->Hide();
  screen_->SetShownInTaskbar(false);
}

void TBGForm::EndApplication() {
  if (ending_) return;
  ending_ = true;
  Trace("end");
  context_.system.EndApplication();
}

void TBGForm::ShowBox(std::string_view text_utf8, std::string_view caption_utf8, MessageBoxIcon icon) {
  Trace("box " + std::string(caption_utf8) + ": " + std::string(text_utf8));
  context_.system.ShowMessageBox(Utf8ToAnsi(text_utf8), Utf8ToAnsi(caption_utf8), icon);
}

void TBGForm::Trace(std::string_view line) const {
  if (context_.hooks.trace) context_.hooks.trace(line);
}

}  // namespace corvane
