// What earlier runs left in the installation, removed before this run downloads anything.
#include <chrono>
#include <set>

#include "config/settings.h"
#include "json/json_object.h"
#include "net/http/download_files.h"
#include "platform/fs.h"
#include "update/leftover_sweep.h"
#include "manifest/manifest_entry.h"
#include "update/run_log.h"
#include "manifest/safe_relative_path.h"
#include "update/update_thread.h"

namespace corvane {

// The files the run writes itself, besides the manifest's.
std::vector<std::string> TUpdateThread::OwnFiles() const {
  const std::string& folder = check_.LauncherFolder();
  std::vector<std::string> files;
  for (const std::string_view own : {kRunLogName, kLocalManifestName, kGameClientIniName}) {
    files.push_back(folder + std::string(own));
  }
  files.push_back(folder + check_.RecordFileName());
  return files;
}

// Folders compared as Windows compares their names, as far as ASCII goes.
std::string TUpdateThread::FolderKey(std::string folder) {
  for (char& c : folder) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folder;
}

// A download into a folder that the sweep of this run read and found without any leftover, and
// in which no download of this run has ended short since, finds nothing of an earlier one beside
// its file: only a download of this run can have put something there since, and one that
// completed leaves nothing.
bool TUpdateThread::NothingLeftIn(const std::string& folder) const { return swept_clean_.contains(FolderKey(folder)); }

void TUpdateThread::MayLeaveSomethingIn(const std::string& folder) { swept_clean_.erase(FolderKey(folder)); }

// The folders that SweepLeftovers reads: those of the run's own files and of every file of the
// manifest, as the scan just before found them.
std::set<std::string> TUpdateThread::FoldersOfTargets() const {
  std::set<std::string> folders = check_.ScannedFolders();
  for (const std::string& own : OwnFiles()) folders.insert(FolderOf(own));
  return folders;
}

// The run's own files and every file of the manifest; the entries in pending are still to be
// downloaded, the others are in place.
void TUpdateThread::SweepLeftovers(const std::vector<TLocalFileInfo>& pending) {
  // Usually nothing is left: one look at every folder tells so before the targets are gathered.
  // A folder that the check run before this one found clean, and that has not changed since,
  // is not read again.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
  const uint64_t now_file_time = FileTimeFromUnix(
      seconds.count(), static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds).count()));
  CleanFolders clean;
  std::set<std::string> read_clean;
  const bool may_be_left =
      LeftoversMayBeIn(FoldersOfTargets(), check_.EarlierCleanFolders(), now_file_time, clean, read_clean);
  check_.FoundCleanFolders(std::move(clean));
  swept_clean_.clear();
  for (const std::string& read : read_clean) swept_clean_.insert(FolderKey(read));
  if (!may_be_left) return;
  const std::string& folder = check_.LauncherFolder();
  LeftoverTargets targets;
  for (const std::string& own : OwnFiles()) targets.replaced.push_back(own);
  std::set<std::string> waiting;
  for (const TLocalFileInfo& entry : pending) waiting.insert(entry.FileName);
  std::set<std::string> files;
  std::vector<TManifestEntry> zipped;
  const TJsonList* manifest = check_.Manifest();
  const int32_t count = manifest ? manifest->ElementCount() : 0;
  for (int32_t i = 0; i < count; ++i) {
    TManifestEntry entry = ReadManifestEntry(*manifest->ElementAt(i));
    if (!IsSafeRelativePath(entry.File)) continue;
    const std::string path = folder + entry.File;
    const std::string download = path + (entry.IsZip ? ".zip" : "");
    targets.replaced.push_back(path);
    // An archive's file is unpacked beside it first and moved into place once verified.
    if (entry.IsZip) targets.replaced.push_back(InflatingFilePath(download));
    (waiting.contains(entry.File) ? targets.downloading : targets.downloaded).push_back(download);
    files.insert(entry.File);
    // The skin library's archive waits beside it for the next start.
    if (entry.IsZip && entry.File != kSkinLibrary && !waiting.contains(entry.File)) zipped.push_back(std::move(entry));
  }
  for (const TManifestEntry& entry : zipped) {
    if (!files.contains(entry.File + ".zip")) targets.spent.push_back(folder + entry.File + ".zip");
  }
  RemoveLeftovers(targets);
}

}  // namespace corvane
