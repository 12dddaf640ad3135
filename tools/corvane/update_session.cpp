#include "corvane/update_session.h"

#include <chrono>
#include <memory>

#include "platform/codepage.h"
#include "platform/stop_signals.h"
#include "ui/headless/headless_waiter.h"
#include "ui/message_loop.h"
#include "ui/status_text.h"
#include "ui/window.h"
#include "manifest/update_addresses.h"

namespace corvane::tool {
namespace {

bool AsksForTheWork(UpdateResult result) {
  return result == UpdateResult::kSingleFilesNeeded || result == UpdateResult::kFullPackageNeeded;
}

void Show(UpdateDisplay& display, const Message& message) {
  switch (message.message) {
    case WM_STATUSTEXT:
      display.Status(AnsiToUtf8(StatusTextOf(message)));
      break;
    case WM_TOTALPROGRESS:
      display.Total(message.wparam, message.lparam);
      break;
    case WM_ITEMPROGRESS:
      display.Item(message.wparam, message.lparam);
      break;
    case WM_SPEED:
      display.Speed(message.wparam, message.lparam);
      break;
    default:
      break;
  }
}

// The window of the session: owns the run in progress, as the launcher window does.
class SessionWindow {
public:
  SessionWindow(const UpdateJob& job, UpdateDisplay& display, UpdateSessionOutcome& outcome)
      : job_(job),
        display_(display),
        outcome_(outcome),
        loop_(std::make_unique<HeadlessWaiter>()),
        window_(loop_, "corvane update", [this](const Message& message) { Handle(message); }) {}

  MessageLoop& Loop() { return loop_; }
  // The last run has ended and asked for no other.
  bool Finished() const { return finished_; }

  // earlier_check: what the check run before this one read, if anything.
  void StartRun(std::shared_ptr<TCheckedInstallation> earlier_check = nullptr) {
    ++outcome_.runs;
    UpdateRunOptions options = job_.options;
    options.earlier_check = std::move(earlier_check);
    run_ = std::make_unique<TUpdateThread>(window_.Handle(), job_.base_url, std::string(kManifestName),
                                           job_.record_file, job_.mode, std::move(options));
  }

  // Stop request and wait, as closing the window does; nothing more is posted. What the run had
  // put in place by its end still counts: a download that completed while the stop came is
  // counted by the run's own end.
  void StopRun() {
    if (run_ == nullptr) return;
    run_->Stop();
    CountFetched();
    run_.reset();
  }

private:
  void Handle(const Message& message) {
    Show(display_, message);
    if (message.message != WM_UPDATEDONE || run_ == nullptr) return;
    CountFetched();
    std::shared_ptr<TCheckedInstallation> checked = run_->TakeCheckedInstallation();
    run_.reset();
    const auto result = static_cast<UpdateResult>(message.wparam);
    outcome_.result = result;
    if (AsksForTheWork(result) && outcome_.runs < kMaxUpdateRuns) {
      StartRun(std::move(checked));
    } else {
      finished_ = true;
      loop_.RequestQuit();
    }
  }

  void CountFetched() {
    const UpdateRunStatistics fetched = run_->Statistics();
    outcome_.fetched.files_fetched += fetched.files_fetched;
    outcome_.fetched.bytes_fetched += fetched.bytes_fetched;
    if (fetched.signed_version != 0) {
      outcome_.fetched.signed_version = fetched.signed_version;
      outcome_.fetched.signed_expires = fetched.signed_expires;
    }
  }

  const UpdateJob& job_;
  UpdateDisplay& display_;
  UpdateSessionOutcome& outcome_;
  MessageLoop loop_;
  Window window_;
  std::unique_ptr<TUpdateThread> run_;
  bool finished_ = false;
};

}  // namespace

UpdateSessionOutcome RunUpdateSession(const UpdateJob& job, UpdateDisplay& display) {
  const auto start = std::chrono::steady_clock::now();
  UpdateSessionOutcome outcome;
  {
    SessionWindow window(job, display, outcome);
    // Before the first run starts its threads, so that none of them takes the signals.
    StopSignals signals([&window] { window.Loop().RequestQuit(); });
    window.StartRun();
    window.Loop().Run();
    window.StopRun();
    // Whatever the stopped run posted before it ended still reaches the display.
    window.Loop().PumpPending();
    if (!window.Finished()) {
      outcome.signal = signals.Received();
      outcome.result.reset();
    }
  }
  display.Finish();
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return outcome;
}

}  // namespace corvane::tool
