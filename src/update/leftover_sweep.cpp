#include "update/leftover_sweep.h"

#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "net/http/download_files.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace corvane {
namespace {

enum class Role { kDownloading, kDownloaded };

// In the downloader's temporaries (".!tmp", ".!dl", ".!dl.!new", ".!inf") and in replacement
// files (".!~").
constexpr std::string_view kLeftoverMark = ".!";
// A spent archive is named after its file with this.
constexpr std::string_view kArchiveSuffix = ".zip";

struct FolderTargets {
  std::set<std::string> replaced;
  std::map<std::string, Role> downloads;
  std::set<std::string> spent;
};

using Folders = std::map<std::string, FolderTargets>;

// The downloader's temporaries, longest first so that a record being replaced is not taken for
// a record.
std::string_view DownloadBase(std::string_view name) {
  static const std::string record_suffix = ResumeFilePath("");
  static const std::string suffixes[] = {RecordReplacementPath(record_suffix), PartialFilePath(""), record_suffix,
                                         InflatingFilePath("")};
  for (const std::string& suffix : suffixes) {
    if (name.size() > suffix.size() && name.ends_with(suffix)) return name.substr(0, name.size() - suffix.size());
  }
  return {};
}

bool AbandonedReplacement(const std::string& name, const std::set<std::string>& replaced) {
  const int64_t own = OwnProcessId();
  for (size_t mark = name.find(".!~"); mark != std::string::npos; mark = name.find(".!~", mark + 1)) {
    const std::string base = name.substr(0, mark);
    if (!replaced.contains(base)) continue;
    const std::optional<int64_t> writer = ReplacementWriter(name, base);
    // Ours may be in the making on another thread; another running process's is left to it.
    if (writer && *writer != own && !ProcessIsRunning(*writer)) return true;
  }
  return false;
}

void SweepFolder(const std::string& folder, const FolderTargets& targets) {
  std::map<std::string, Role> found;
  for (const std::string& name : FileNamesIn(folder)) {
    // Apart from spent archives, every name the engine leaves behind has this mark in it.
    const bool marked = name.find(kLeftoverMark) != std::string::npos;
    if (targets.spent.contains(name) || (marked && AbandonedReplacement(name, targets.replaced))) {
      RemoveIfPresent(folder + name);
      continue;
    }
    if (!marked) continue;
    const std::string base(DownloadBase(name));
    if (const auto download = targets.downloads.find(base); !base.empty() && download != targets.downloads.end()) {
      found.emplace(base, download->second);
    }
  }
  for (const auto& [base, role] : found) {
    switch (role) {
      case Role::kDownloading:
        RemoveStaleDownloadFiles(folder + base);
        break;
      case Role::kDownloaded:
        RemoveDownloadFiles(folder + base);
        break;
    }
  }
}

FolderTargets& In(Folders& folders, const std::string& path) { return folders[FolderOf(path)]; }

}  // namespace

void RemoveLeftovers(const LeftoverTargets& targets) {
  Folders folders;
  for (const std::string& path : targets.replaced) In(folders, path).replaced.insert(FileNameOf(path));
  for (const std::string& path : targets.downloaded) In(folders, path).downloads[FileNameOf(path)] = Role::kDownloaded;
  // Still to be downloaded wins over a file of the same name needed no more.
  for (const std::string& path : targets.downloading) In(folders, path).downloads[FileNameOf(path)] = Role::kDownloading;
  for (const std::string& path : targets.spent) In(folders, path).spent.insert(FileNameOf(path));
  for (const auto& [folder, folder_targets] : folders) SweepFolder(folder, folder_targets);
}

bool LeftoversMayBeIn(const std::set<std::string>& folders, const CleanFolders& known_clean, uint64_t now,
                      CleanFolders& clean, std::set<std::string>& read_clean) {
  // In 100-ns units, as file times are.
  constexpr uint64_t kTwoSeconds = 20'000'000;
  for (const std::string& folder : folders) {
    const std::optional<uint64_t> written = FileLastWriteTime(folder);
    const auto known = known_clean.find(folder);
    if (written && known != known_clean.end() && known->second == *written) {
      clean.emplace(folder, *written);
      continue;
    }
    for (const std::string& name : FileNamesIn(folder)) {
      if (name.find(kLeftoverMark) != std::string::npos || name.ends_with(kArchiveSuffix)) return true;
    }
    read_clean.insert(folder);
    if (written && *written + kTwoSeconds <= now) clean.emplace(folder, *written);
  }
  return false;
}

}  // namespace corvane
