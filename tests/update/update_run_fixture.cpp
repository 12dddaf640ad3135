/*
 * Drives update runs through a headless window and message loop, and keeps a temporary game,
 * published tree and installation folder for the tests. RunUpdate creates a TUpdateThread that
 * posts to the window; the window's handler sorts each message into a RunOutcome, and on
 * WM_UPDATEDONE, a true stop condition or the limit timer it destroys the run and quits the loop.
 * After the loop ends, pending messages are pumped so those posted after a stop are still
 * recorded. UpdateSite hands its DebugLines to every option set through a shared pointer, so lines
 * from run threads collect under one mutex.
 */
#include "update/update_run_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/codepage.h"
#include "ui/headless/headless_waiter.h"
#include "ui/message_loop.h"
#include "ui/status_text.h"
#include "ui/window.h"

namespace corvane::test {
namespace {

// A run that has not ended after this long has hung; the test fails instead of waiting forever.
constexpr uint32_t kRunLimitMs = 120000;
// Id of the only timer the window sets, which is why the handler treats any WM_TIMER as the limit
// passing.
constexpr uint32_t kLimitTimer = 1;

// Progress pairs keep wparam and lparam as sent; each WM_UPDATEDONE overwrites result and mode, so
// the last one wins.
void Record(RunOutcome& outcome, const Message& message) {
  switch (message.message) {
    case WM_STATUSTEXT:
      outcome.statuses.push_back(AnsiToUtf8(StatusTextOf(message)));
      break;
    case WM_TOTALPROGRESS:
      outcome.total.emplace_back(message.wparam, message.lparam);
      break;
    case WM_ITEMPROGRESS:
      outcome.item.emplace_back(message.wparam, message.lparam);
      break;
    case WM_SPEED:
      outcome.speed.emplace_back(message.wparam, message.lparam);
      break;
    case WM_UPDATEDONE:
      ++outcome.done_messages;
      outcome.result = static_cast<UpdateResult>(message.wparam);
      outcome.mode = message.lparam;
      break;
    default:
      break;
  }
}

}  // namespace

std::vector<std::string> RunOutcome::StatusesStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& status : statuses) {
    if (status.starts_with(prefix)) found.push_back(status);
  }
  return found;
}

void DebugLines::Add(const std::string& line) {
  const std::lock_guard lock(mutex_);
  lines_.push_back(line);
}

std::vector<std::string> DebugLines::Lines() const {
  const std::lock_guard lock(mutex_);
  return lines_;
}

// Only the game and installation folders are created here; Publish clears the game and tree
// folders before it writes them.
UpdateSite::UpdateSite() : game_(temp_ / "game/"), tree_(temp_ / "tree/"), folder_(temp_ / "inst/") {
  std::filesystem::create_directories(game_);
  std::filesystem::create_directories(folder_);
}

void UpdateSite::Publish(const std::vector<TreeFile>& files, PublishOptions options) {
  // Clearing both folders first keeps a republish from leaving files of an earlier publish in
  // either folder.
  std::filesystem::remove_all(game_);
  std::filesystem::remove_all(tree_);
  WriteTree(game_, files);
  const PublishResult result = PublishTree(game_, tree_, options);
  ASSERT_TRUE(result.ok()) << (result.problems.empty() ? "" : result.problems.front());
}

std::string UpdateSite::Installed(const std::string& path) const { return ReadFile(folder_ + path); }

bool UpdateSite::IsInstalled(const std::string& path) const { return std::filesystem::exists(FsPath(folder_ + path)); }

void UpdateSite::Install(const std::string& path, const std::string& content) const {
  WriteTree(folder_, {{path, content}});
}

void UpdateSite::SetUpdateNow(const std::string& value) const {
  WriteFile(folder_ + "gameclient.ini", "[Main]\r\nUpdateNow=" + value + "\r\n");
}

std::string UpdateSite::UpdateNow() const {
  if (!std::filesystem::exists(folder_ + "gameclient.ini")) return {};
  const std::string text = ReadFile(folder_ + "gameclient.ini");
  const size_t key = text.find("UpdateNow=");
  if (key == std::string::npos) return {};
  // 10 is the length of "UpdateNow="; the value runs to the next CR or LF, or to the end of the
  // text when neither follows, since npos minus start still covers the rest.
  const size_t start = key + 10;
  return text.substr(start, text.find_first_of("\r\n", start) - start);
}

std::string UpdateSite::RunLog() const {
  return std::filesystem::exists(folder_ + "ErrorLog.txt") ? ReadFile(folder_ + "ErrorLog.txt") : std::string();
}

UpdateRunOptions UpdateSite::Options(std::vector<std::string> addresses) const {
  UpdateRunOptions options;
  options.launcher_folder = folder_;
  options.host_name = "updates.corvane.test";
  options.dns_servers.clear();
  // The list is copied into the lambda, so every host name looked up resolves to these addresses.
  options.host_addresses = [addresses](const std::string&, std::vector<std::string>& list) { list = addresses; };
  // Capturing the shared pointer keeps the DebugLines alive as long as any copy of the options.
  options.debug_output = [debug = debug_](const std::string& line) { debug->Add(line); };
  return options;
}

RunOutcome RunUpdate(const std::string& base, const UpdateRunOptions& options, int32_t mode,
                     const std::string& record_file, const StopWhen& stop_when) {
  MessageLoop loop(std::make_unique<HeadlessWaiter>());
  std::unique_ptr<TUpdateThread> run;
  RunOutcome outcome;
  Window window(loop, "update run test", [&](const Message& message) {
    // Destroying the run here lets the test fail after kRunLimitMs instead of waiting forever.
    if (message.message == WM_TIMER) {
      ADD_FAILURE() << "the update run did not end";
      run.reset();
      loop.RequestQuit();
      return;
    }
    Record(outcome, message);
    // Once the run is reset, later messages are still recorded but end nothing more.
    if (run == nullptr) return;
    if (message.message == WM_UPDATEDONE) {
      // Statistics and the handover must be read before the reset destroys the run.
      outcome.statistics = run->Statistics();
      outcome.checked = run->TakeCheckedInstallation();
      run.reset();
      loop.RequestQuit();
    } else if (stop_when && stop_when(outcome)) {
      outcome.stopped = true;
      run->Stop();
      outcome.statistics = run->Statistics();
      run.reset();
      loop.RequestQuit();
    }
  });
  window.SetTimer(kLimitTimer, kRunLimitMs);
  // The run needs the window's handle, so the window and its timer come first.
  run = std::make_unique<TUpdateThread>(window.Handle(), base, "update.json", record_file, mode, options);
  outcome.update_now_at_start = run->UpdateNowValue();
  loop.Run();
  run.reset();
  // Whatever the run posted before it ended is in the queue now.
  loop.PumpPending();
  return outcome;
}

std::vector<RunOutcome> RunClientUpdate(const std::string& base, const UpdateRunOptions& options) {
  std::vector<RunOutcome> runs;
  runs.push_back(RunUpdate(base, options));
  const std::optional<UpdateResult> check = runs.back().result;
  // Only these two results start a fetching run; any other result, or none, returns the check run
  // alone.
  if (check == UpdateResult::kSingleFilesNeeded || check == UpdateResult::kFullPackageNeeded) {
    UpdateRunOptions next = options;
    next.earlier_check = runs.back().checked;
    runs.push_back(RunUpdate(base, next));
  }
  return runs;
}

}  // namespace corvane::test
