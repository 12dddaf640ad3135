#include "update/update_thread.h"

#include <chrono>
#include <exception>
#include <new>
#include <system_error>

#include "config/settings.h"
#include "net/http/download_files.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/host_address.h"
#include "ui/post_message.h"
#include "ui/status_text.h"
#include "json/json_value.h"
#include "manifest/manifest_check.h"
#include "update/progress_scale.h"
#include "update/run_log.h"
#include "update/update_texts.h"

namespace corvane {
namespace {

UpdateRunOptions Completed(UpdateRunOptions options) {
  if (options.launcher_folder.empty()) options.launcher_folder = ProgramFolder();
  if (!FileNameOf(options.launcher_folder).empty()) options.launcher_folder += '\\';
  if (!options.host_addresses) options.host_addresses = HostAddressList;
  return options;
}

bool AsksForTheWork(UpdateResult result) {
  return result == UpdateResult::kSingleFilesNeeded || result == UpdateResult::kFullPackageNeeded;
}

uint8_t KnownUpdateNow(uint8_t value) { return value == 1 || value == 2 ? value : 0; }

UpdateResult CheckResult(ScanDecision decision) {
  switch (decision) {
    case ScanDecision::UpToDate:
      return UpdateResult::kNothingToDo;
    case ScanDecision::SingleFiles:
      return UpdateResult::kSingleFilesNeeded;
    case ScanDecision::FullPackage:
      return UpdateResult::kFullPackageNeeded;
  }
  return UpdateResult::kFailed;
}

}  // namespace

TUpdateThread::TUpdateThread(WindowHandle window, std::string base_url, std::string manifest_name,
                             std::string record_file_name, int32_t mode, UpdateRunOptions options)
    : window_(window),
      base_url_(std::move(base_url)),
      manifest_name_(std::move(manifest_name)),
      mode_(mode),
      options_(Completed(std::move(options))),
      check_(options_.launcher_folder, std::move(record_file_name), *this),
      probe_([this](int32_t done, int32_t started) {
        PostTotalProgress(done, started);
      }) {
  const GameClientIni ini(check_.LauncherFolder() + std::string(kGameClientIniName));
  update_now_at_start_ = KnownUpdateNow(ini.ReadUpdateNow());
  update_now_ = update_now_at_start_;
  check_.TakeOver(std::move(options_.earlier_check));
  thread_ = std::thread([this] { Execute(); });
}

TUpdateThread::~TUpdateThread() {
  Stop();
  const std::vector<std::string> lines = log_.Take();
  if (!WriteRunLog(check_.LauncherFolder(), lines) && options_.log_not_written) {
    options_.log_not_written(RunLogFailure(check_.LauncherFolder(), RunLogContent(lines).size()));
  }
}

void TUpdateThread::Stop() {
  RequestStop();
  if (thread_.joinable()) thread_.join();
}

void TUpdateThread::RequestStop() {
  stop_requested_.store(true);
  {
    const std::lock_guard lock(fetch_lock_);
    if (current_fetch_ != nullptr) current_fetch_->Abort();
  }
  probe_.Stop();
  download_ended_.Set();
}

UpdateRunStatistics TUpdateThread::Statistics() const {
  return {files_fetched_.load(), bytes_fetched_.load(), signed_version_.load(), signed_expires_.load()};
}

uint32_t TUpdateThread::Ticks() const { return SystemTickClock().Now(); }

void TUpdateThread::PostStatus(const std::string& text) { PostStatusText(window_, text); }

void TUpdateThread::PostTotalProgress(int64_t done, int64_t total) {
  const ProgressParams params = ScaledProgress(done, total);
  PostMessage(window_, WM_TOTALPROGRESS, params.position, params.maximum);
}

void TUpdateThread::PostItemProgress(int64_t position, int64_t maximum) {
  const ProgressParams params = ScaledProgress(position, maximum);
  PostMessage(window_, WM_ITEMPROGRESS, params.position, params.maximum);
}

void TUpdateThread::PostSpeed(uint32_t bytes, uint32_t milliseconds) {
  PostMessage(window_, WM_SPEED, bytes, milliseconds);
}

void TUpdateThread::LogLine(const std::string& text) {
  const std::string line = LogTimePrefix(std::chrono::system_clock::now()) + text;
  log_.AddAlone(line);
  DebugOutput(line);
}

void TUpdateThread::LogEntryLine(OrderedLog::Group group, const std::string& text) {
  const std::string line = LogTimePrefix(std::chrono::system_clock::now()) + text;
  log_.Add(group, line);
  DebugOutput(line);
}

void TUpdateThread::DebugOutput(const std::string& text) const {
  if (options_.debug_output) options_.debug_output(text);
}

void TUpdateThread::WriteUpdateNow(int32_t value) const {
  GameClientIni(check_.LauncherFolder() + std::string(kGameClientIniName)).WriteUpdateNow(value);
}

void TUpdateThread::Execute() {
  try {
    const UpdateResult result = RunCaught();
    if (check_.RecordsChanged()) check_.SaveRecords();
    if (result == UpdateResult::kNothingToDo || result == UpdateResult::kFetched) RecordAcceptedVersion();
    // The run that does the work need not read again what this check has just read.
    if (AsksForTheWork(result) && !StopRequested()) checked_ = check_.HandOver();
    // The handed-over bytes are those of the manifest accepted last, which this digest is of.
    if (checked_) checked_->manifest_digest = manifest_digest_;
    if (!StopRequested()) PostMessage(window_, WM_UPDATEDONE, static_cast<MessageParam>(result), Low32Param(mode_));
    // While the window takes the result: freed by the thread that built it, in its own arena.
    check_.Release();
  } catch (...) {
    // Only running out of memory gets here; nothing may leave the thread.
  }
}

// The steps, with an error that ends them turned into a failed result.
UpdateResult TUpdateThread::RunCaught() {
  try {
    return RunSteps();
  } catch (const EInvalidCast&) {
    // Only a local manifest changed after its check can get here.
    return Failed(update_text::ManifestInvalid(update_text::EntryOfWrongKind()));
  } catch (const std::bad_alloc&) {
    return Failed(update_text::RunError(update_text::OutOfMemory()));
  } catch (const std::system_error& error) {
    return Failed(update_text::RunError(update_text::SystemError(error.code().message())));
  } catch (...) {
    return Failed(update_text::RunError(update_text::InternalError()));
  }
}

// Leaves the failure as the last status and the run log's last line.
UpdateResult TUpdateThread::Failed(const std::string& status) {
  if (!StopRequested()) {
    LogLine(status);
    PostStatus(status);
  }
  return UpdateResult::kFailed;
}

UpdateResult TUpdateThread::RunSteps() {
  PostStatus(update_text::Checking());
  switch (FetchManifest()) {
    case ManifestSearch::kFound:
      break;
    case ManifestSearch::kEnded:
      return UpdateResult::kFailed;
    case ManifestSearch::kNotFound:
      return ManifestNotFound();
  }
  if (!check_.LoadLocalManifest()) return Failed(update_text::ManifestNotLoaded());
  // The local copy may have been changed since it was stored.
  if (!check_.ManifestChecked()) {
    if (const ManifestCheck local = CheckManifest(check_.Manifest()); local.verdict != ManifestVerdict::kValid) {
      return Failed(update_text::ManifestInvalid(local.problem));
    }
  }
  std::vector<TLocalFileInfo> pending;
  check_.LoadRecords();
  if (StopRequested()) return UpdateResult::kFailed;
  if (update_now_ == 0) {
    const UpdateResult check = CheckRun(pending);
    if (check != UpdateResult::kNothingToDo) return check;
  } else if (update_now_ == 1) {
    Scan(pending);
  }
  if (StopRequested()) return UpdateResult::kFailed;
  if (update_now_ == 2) {
    // Whether or not the package came, the scan finds and fetches whatever is still not right,
    // so that the run's result stands for verified files.
    FetchFullPackage();
    check_.FilesChanged();
    if (StopRequested()) return UpdateResult::kFailed;
    if (!package_refusal_.empty()) return Failed(package_refusal_);
    update_now_ = 1;
    pending.clear();
    Scan(pending);
  }
  if (update_now_ == 1 && mirror_addresses_.empty()) {
    ChooseMirrors();
    for (const std::string& address : mirror_addresses_) DebugOutput(address);
  }
  FetchPasses(pending);
  if (StopRequested()) return UpdateResult::kFailed;
  if (update_now_ == 0) return UpdateResult::kNothingToDo;
  // UpdateNow stays as it is, so that the next start fetches again.
  if (!pending.empty()) return Failed(update_text::FilesLeftMissing(static_cast<int64_t>(pending.size())));
  WriteUpdateNow(0);
  // No later run resumes a package that this one did not finish.
  if (!package_path_.empty()) RemoveDownloadFiles(package_path_);
  return UpdateResult::kFetched;
}

// The scan, and then the leftovers of earlier runs beside what it found.
ScanDecision TUpdateThread::Scan(std::vector<TLocalFileInfo>& pending) {
  const ScanDecision decision = check_.ScanManifest(pending);
  if (!StopRequested()) SweepLeftovers(pending);
  return decision;
}

// Servers that answered with something other than a manifest are not a network fault.
UpdateResult TUpdateThread::ManifestNotFound() {
  if (StopRequested()) return UpdateResult::kFailed;
  // A server that cannot show the operator's signature is no update server to this installation.
  if (!trust_problem_.empty()) return Failed(trust_problem_);
  if (!manifest_problem_.empty()) return Failed(update_text::ManifestInvalid(manifest_problem_));
  LogLine(update_text::NetworkFault());
  PostStatus(update_text::NetworkFault() + update_text::TryAgainLater());
  return UpdateResult::kFailed;
}

UpdateResult TUpdateThread::CheckRun(std::vector<TLocalFileInfo>& pending) {
  const ScanDecision decision = Scan(pending);
  if (StopRequested()) return UpdateResult::kFailed;
  WriteUpdateNow(static_cast<int32_t>(decision));
  return CheckResult(decision);
}

}  // namespace corvane
