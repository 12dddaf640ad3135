// The operator's signature over an update tree: the statement beside the manifest, the version
// that only rises, and the full package's description.
#include <chrono>

#include "manifest/update_addresses.h"
#include "update/accepted_version.h"
#include "update/update_texts.h"
#include "update/update_thread.h"

namespace corvane {

// The record file's name with kAcceptedVersionSuffix, in the launcher folder.
std::string TUpdateThread::AcceptedVersionPath() const {
  return check_.LauncherFolder() + check_.RecordFileName() + std::string(kAcceptedVersionSuffix);
}

void TUpdateThread::ReadAcceptedVersion() {
  const AcceptedVersion accepted = LoadAcceptedVersion(AcceptedVersionPath());
  // A damaged file is only logged; accepted_version_ takes whatever version the load reports
  // either way.
  if (accepted.damaged) LogLine(update_text::AcceptedVersionDamagedLog(AcceptedVersionPath()));
  accepted_version_ = accepted.version;
}

// Fetches the statement at the manifest's address plus kStatementSuffix, through address; false on
// a stop or any refusal, after TrustRefused has logged the refusal.
bool TUpdateThread::StatementVouchesFor(const std::string& manifest, const std::string& address) {
  const std::string manifest_url = ManifestAddress(base_url_, manifest_name_);
  const std::string statement_url = manifest_url + std::string(kStatementSuffix);
  const FetchedDocument fetched = FetchDocument(statement_url, address);
  // A stop after the fetch ends the check without recording a trust failure.
  if (StopRequested()) return false;
  const std::string sources =
      update_text::DocumentSources("update.json from " + manifest_url, "update.json.sig from " + statement_url, address);
  if (!fetched.ok) {
    // The fetch's reason is preferred; error_text stands in only when reason is empty.
    TrustRefused(TrustFailure::kMissing, fetched.reason.empty() ? fetched.error_text : fetched.reason, sources);
    return false;
  }
  // options_.unix_time, when set, supplies the clock; otherwise the system clock's seconds since
  // 1970.
  const int64_t now = options_.unix_time ? options_.unix_time()
                                         : std::chrono::duration_cast<std::chrono::seconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count();
  const StatementCheck check = CheckStatement(fetched.body, manifest, *options_.update_key, now, accepted_version_);
  if (check.failure) {
    TrustRefused(*check.failure, check.detail, sources);
    return false;
  }
  // statement_ is what ReleaseVouchedFor and RecordAcceptedVersion check against later.
  statement_ = check.fields;
  signed_version_.store(check.fields.version);
  signed_expires_.store(check.fields.expires);
  LogLine(update_text::StatementAcceptedLog(check.fields.version, UtcText(check.fields.expires), sources));
  return true;
}

bool TUpdateThread::ReleaseVouchedFor(const std::string& release, const std::string& address) {
  std::string detail;
  if (statement_ && ReleaseMatches(*statement_, release, detail)) return true;
  // ReleaseMatches never ran without a statement, so the detail is set here.
  if (!statement_) detail = "no statement was accepted with the manifest";
  const std::string sources =
      update_text::DocumentSources("complete/release.json from " + PackageDescriptionAddress(base_url_), {}, address);
  TrustRefused(TrustFailure::kPackageMismatch, detail, sources);
  // Besides trust_problem_, set by TrustRefused, the package path keeps its own refusal text.
  package_refusal_ = update_text::TrustFailed(TrustFailure::kPackageMismatch);
  return false;
}

// Each refusal overwrites trust_problem_, so it holds the latest failure's text.
void TUpdateThread::TrustRefused(TrustFailure failure, const std::string& detail, const std::string& sources) {
  const std::string line = update_text::TrustFailedLog(failure, detail, sources);
  LogLine(line);
  trust_problem_ = update_text::TrustFailed(failure);
  PostStatus(trust_problem_);
}

void TUpdateThread::RecordAcceptedVersion() {
  // Only a rise is written: with version 7 accepted, a statement of version 7 stores nothing. A
  // failed store is only logged.
  if (!statement_ || statement_->version <= accepted_version_) return;
  if (!StoreAcceptedVersion(AcceptedVersionPath(), statement_->version)) {
    LogLine(update_text::AcceptedVersionNotStoredLog(AcceptedVersionPath()));
  }
}

}  // namespace corvane
