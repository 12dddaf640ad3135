/*
 * Runs the installation check and update as at most one TUpdateThread at a time, and turns its
 * WM_UPDATEDONE into the next step. In mode 0 the client is checked against ClientCommon: a
 * fetched update may hand over to a waiting launcher update or skin archive, then loads the server
 * list; a result asking for files starts another run, which is given the check handed over by the
 * one before. In mode 1 the selected zone is updated and the game is then launched. The update
 * timer copies the status and progress fields into the controls, blinks the server button while
 * idle and steps the probe and the zone panel.
 */
#include "window/bg_form.h"

#include <cstdio>
#include <exception>
#include <string>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "update/update_run_options.h"
#include "window/launcher_handover.h"
#include "window/status_line.h"

namespace corvane {
namespace {

// The two results by which a run asks for a download to follow.
bool AsksForTheWork(UpdateResult result) {
  return result == UpdateResult::kSingleFilesNeeded || result == UpdateResult::kFullPackageNeeded;
}

std::string ZoneRecordPath(int32_t server_id) { return "data\\update" + std::to_string(server_id) + ".local"; }

}  // namespace

bool TBGForm::StartUpdateThread() {
  // At most one run: a second one would be destroyed by the first one's WM_UPDATEDONE.
  if (update_thread_) return false;
  // Moved out even when the run cannot start, so a handed-over check is used once at most.
  std::shared_ptr<TCheckedInstallation> earlier_check = std::move(earlier_check_);
  std::string base = settings_.ClientCommon;
  std::string record_path = "data\\update.local";
  // A zone run uses the server's own patch address, or AreaCommon when it has none.
  if (update_mode_ == 1) {
    base = selected_server_.PatchUrl.empty() ? settings_.AreaCommon : selected_server_.PatchUrl;
    SetLayout(WindowLayout::kUpdating);
    record_path = ZoneRecordPath(selected_server_.Id);
  }
  std::string problem;
  // A missing options value (with its problem text) and a throwing constructor both reach the
  // catch, which shows the message and the failure and leaves no run.
  std::optional<UpdateRunOptions> options = RunOptionsFor(context_.program_folder, settings_, problem);
  try {
    if (!options) throw std::runtime_error(problem);
    options->earlier_check = std::move(earlier_check);
    update_thread_ = std::make_unique<TUpdateThread>(window_.Handle(), base, "update.json", record_path,
                                                     update_mode_, std::move(*options));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "corvane: the update run cannot start: %s\n", error.what());
    SetStatusText(Utf8ToAnsi(error.what()));
    ShowFailure();
    return false;
  }
  controls_.ZrStart.SetEnabled(false);
  // 0 keeps the layout, and any other value shows the updating layout; 2 also marks a report as
  // pending for the run's end.
  if (update_thread_->UpdateNowValue() != 0) SetLayout(WindowLayout::kUpdating);
  report_pending_ = update_thread_->UpdateNowValue() == 2;
  return true;
}

void TBGForm::StopUpdateThread() { update_thread_.reset(); }

void TBGForm::OnUpdateDone(MessageParam result_code, MessageParam mode) {
  // Left over from a run that is gone, or not from the run in progress: ignored.
  if (!update_thread_ || mode != static_cast<MessageParam>(update_mode_)) {
    Trace("ignored result " + std::to_string(result_code) + " mode " + std::to_string(mode));
    return;
  }
  Trace("result " + std::to_string(result_code) + " mode " + std::to_string(mode));
  // Taken before the reset below destroys the thread that holds it.
  earlier_check_ = update_thread_->TakeCheckedInstallation();
  // The run is gone before its result is acted on, because StartUpdateThread refuses while one
  // exists and the result may start the next run.
  StopUpdateThread();
  const auto result = static_cast<UpdateResult>(result_code);
  // A report run swaps the minimise button for close; the page opens only when a fetch succeeded
  // and a report page is configured.
  if (report_pending_) {
    controls_.Zrmin.SetVisible(false);
    controls_.ZrClose.SetVisible(true);
    if (!settings_.DownReportPage.empty() && result == UpdateResult::kFetched) OpenReport();
    report_pending_ = false;
  }
  if (mode == 0) return ClientRunDone(result);
  ZoneRunDone(result);
}

void TBGForm::ClientRunDone(UpdateResult result) {
  switch (result) {
    case UpdateResult::kFailed:
      return ShowFailure();
    case UpdateResult::kFetched:
      // A waiting launcher update, then a waiting skin archive, may hand over and end the
      // application, after which nothing more is done.
      CheckLauncherUpdate();
      if (!ending_) CheckSkinArchive();
      if (ending_) return;
      ShowFinished("最新版本");
      ShowReady(result);
      return LoadServers();
    case UpdateResult::kNothingToDo:
      ShowFinished("最新版本");
      return ShowReady(result);
    case UpdateResult::kSingleFilesNeeded:
    case UpdateResult::kFullPackageNeeded:
      ShowFinished("最新版本");
      // When the follow-up run cannot start, ShowReady enables the start button again.
      SetLayout(WindowLayout::kUpdating);
      if (!StartUpdateThread()) ShowReady(result);
      return;
  }
  // A result no run posts: the run is over, the player may go on.
  ShowReady(result);
}

void TBGForm::ZoneRunDone(UpdateResult result) {
  if (AsksForTheWork(result)) {
    ShowFinished("正在检查区更新");
    SetLayout(WindowLayout::kUpdating);
    // Mode 1 stays set, so a failed start ends in ShowFailure, which enables the enter button for
    // a retry.
    StartUpdateThread();
    return;
  }
  // No game starts on a failed zone update; the enter button retries it.
  if (result == UpdateResult::kFailed) return ShowFailure();
  // A game that did not start leaves the window up with the reason.
  if (LaunchGame()) CloseWindow();
}

void TBGForm::ShowFinished(const char* prompt_utf8) {
  SetPrompt(prompt_utf8);
  controls_.ZrPTotal.SetPosition(controls_.ZrPTotal.Max());
  controls_.ZrCurrent.SetPosition(controls_.ZrCurrent.Max());
  speed_text_.clear();
  SetStatusText("100%");
  // The fields are set to 100 of 100 because the next update tick copies them onto the bars.
  total_max_ = total_position_ = item_max_ = item_position_ = 100;
}

void TBGForm::ShowFailure() {
  // The status line keeps the run's own failure text; the bars stay where the run left them,
  // except that a full bar (the manifest addresses tried, say) would read as success.
  SetPrompt("更新失败");
  speed_text_.clear();
  // E.g. 100 of 100 becomes 0 of 100; a maximum of 0 also puts the position at 0.
  if (total_position_ >= total_max_) total_position_ = 0;
  if (item_position_ >= item_max_) item_position_ = 0;
  // A client run gives the start button back; a zone run enables the enter button instead.
  if (update_mode_ == 0) return ShowReady(UpdateResult::kFailed);
  controls_.btnEnterGame.SetEnabled(true);
}

void TBGForm::ShowReady(UpdateResult result) {
  // After a fetch, or from the updating layout, the window goes to the progress layout; the zone
  // layout otherwise stays.
  if (result == UpdateResult::kFetched || layout_ == WindowLayout::kUpdating) SetLayout(WindowLayout::kProgress);
  controls_.ZrStart.SetEnabled(true);
}

void TBGForm::UpdateTimerTimer() {
  // While hidden or minimised nothing is shown, and the fields keep their last values for the next
  // shown tick.
  if (hidden_ || (screen_ && screen_->IsMinimised())) return;
  controls_.LBStatus.SetWideText(StatusLine(status_text_, speed_text_));
  if (controls_.ZrPTotal.Visible()) {
    controls_.ZrPTotal.SetMax(total_max_);
    controls_.ZrPTotal.SetPosition(total_position_);
    controls_.ZrCurrent.SetMax(item_max_);
    controls_.ZrCurrent.SetPosition(item_position_);
  }
  if (!update_thread_) Blink();
  servers_->ProbeStep();
  TickZonePanel();
}

void TBGForm::Blink() {
  const uint32_t now = MsTicks();
  // Every 200 ms during a blink the hover flips; a draw of 10 from 0..11 (1 chance in 12) ends the
  // blink with the hover off.
  if (blinking_ && now - last_blink_toggle_ >= 200) {
    last_blink_toggle_ = now;
    if (std::uniform_int_distribution<int>(0, 11)(blink_random_) == 10) {
      controls_.btnSelServer.SetHover(false);
      blinking_ = false;
    } else {
      controls_.btnSelServer.SetHover(!controls_.btnSelServer.Hover());
    }
  }
  // A new blink starts every 5000 ms until start is pressed. The unsigned subtraction copes with
  // tick wraparound: a last value of 4294967000 and a now of 100 give 396.
  if (!start_pressed_ && now - last_blink_start_ >= 5000) {
    blinking_ = true;
    last_blink_start_ = now;
  }
}

void TBGForm::SetPrompt(std::string_view text_utf8) {
  controls_.lbUpdatePrompt.SetWideText(Utf8ToWide(text_utf8));
  Trace("prompt " + std::string(text_utf8));
}

void TBGForm::SetStatusText(std::string text) {
  // Equal text is neither stored nor traced, so a status that repeats is logged once.
  if (text == status_text_) return;
  status_text_ = std::move(text);
  Trace("status " + AnsiToUtf8(status_text_));
}

void TBGForm::SetLayout(WindowLayout layout) {
  // Kept so that a prompt changed by the layout functions below is traced.
  const std::u16string prompt = controls_.lbUpdatePrompt.WideText();
  switch (layout) {
    case WindowLayout::kProgress:
      ShowProgressLayout(controls_);
      ShowNews(true);
      break;
    case WindowLayout::kZone:
      ShowZoneLayout(controls_);
      ShowNews(false);
      break;
    case WindowLayout::kUpdating:
      ShowUpdatingLayout(controls_);
      break;
  }
  // The start button waits for the end of any run.
  if (update_thread_) controls_.ZrStart.SetEnabled(false);
  // Traced on change, and also on the first call even when it sets the start value kProgress.
  if (layout != layout_ || !initialised_trace_) Trace(std::string("layout ") + LayoutName(layout));
  initialised_trace_ = true;
  layout_ = layout;
  if (controls_.lbUpdatePrompt.WideText() != prompt) Trace("prompt " + WideToUtf8(controls_.lbUpdatePrompt.WideText()));
}

void TBGForm::CheckLauncherUpdate() {
  if (LauncherUpdateWaiting(context_.program_folder)) HandOver();
}

// Never ends the program without a launcher.update to restart through; the archive then waits
// for the next start, which unpacks it.
void TBGForm::CheckSkinArchive() {
  if (SkinArchiveWaiting(context_.program_folder)) HandOver();
}

void TBGForm::HandOver() {
  Trace("hand over");
  // When the handover cannot start nothing ends, and the caller goes on with the run's result.
  if (!StartHandOver(context_.program_folder)) return;
  window_.KillTimer(kRunTimerId);
  window_.KillTimer(kUpdateTimerId);
  EndApplication();
}

}  // namespace corvane
