#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.h"
#include "ui/messages.h"
#include "update/publish_fixture.h"
#include "publish/publish_tree.h"
#include "update/update_run_options.h"
#include "update/update_thread.h"

namespace corvane::test {

// Every file published as itself, none as an archive.
inline PublishOptions WithoutArchives() {
  PublishOptions options;
  options.zip_min_bytes = std::numeric_limits<uint64_t>::max();
  return options;
}

// Every message a window received from one update run, in order of arrival. Texts are UTF-8.
struct RunOutcome {
  std::optional<UpdateResult> result;  // from WM_UPDATEDONE
  uint32_t mode = 0;
  uint8_t update_now_at_start = 0;
  int done_messages = 0;  // WM_UPDATEDONE received, also after a stop
  bool stopped = false;   // the run was destroyed before its end
  std::vector<std::string> statuses;
  std::vector<std::pair<uint32_t, uint32_t>> total;
  std::vector<std::pair<uint32_t, uint32_t>> item;
  std::vector<std::pair<uint32_t, uint32_t>> speed;
  UpdateRunStatistics statistics;  // at the end, or once a stopped run has ended
  // What the run handed over at its end for the run after it (TakeCheckedInstallation).
  std::shared_ptr<TCheckedInstallation> checked;

  // The statuses that start with prefix, in order.
  std::vector<std::string> StatusesStartingWith(const std::string& prefix) const;
};

// Lines that runs send to the debugger output, from any thread.
class DebugLines {
public:
  void Add(const std::string& line);
  std::vector<std::string> Lines() const;

private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A game folder published as an update tree, and an installation folder to update from it.
class UpdateSite {
public:
  UpdateSite();

  // Writes the game files (paths with "/", UTF-8) and publishes them into the tree folder.
  void Publish(const std::vector<TreeFile>& files, PublishOptions options = {});
  const std::string& Tree() const { return tree_; }      // ending with "/"
  const std::string& Folder() const { return folder_; }  // the installation, ending with "/"
  std::string Outside(const std::string& name) const { return temp_ / name; }

  std::string Installed(const std::string& path) const;  // content of a file below the installation
  bool IsInstalled(const std::string& path) const;
  void Install(const std::string& path, const std::string& content) const;
  void SetUpdateNow(const std::string& value) const;
  // gameclient.ini [Main] UpdateNow as written; empty when absent.
  std::string UpdateNow() const;
  std::string RunLog() const;  // ErrorLog.txt, empty when absent

  // Options with only loopback targets: the host name resolves to addresses and no DNS server
  // is asked unless a test gives some.
  UpdateRunOptions Options(std::vector<std::string> addresses = {"127.0.0.1"}) const;
  DebugLines& Debug() const { return *debug_; }

private:
  TempFolder temp_;
  std::string game_;
  std::string tree_;
  std::string folder_;
  std::shared_ptr<DebugLines> debug_ = std::make_shared<DebugLines>();
};

// Decides after each message whether the window stops the run now (as closing it would).
using StopWhen = std::function<bool(const RunOutcome& so_far)>;

// Runs one update run to its end (or its stop) through a headless window, as the launcher window
// would, and returns what the window received, messages that came after a stop included.
RunOutcome RunUpdate(const std::string& base, const UpdateRunOptions& options, int32_t mode = 0,
                     const std::string& record_file = "data\\update.local", const StopWhen& stop_when = {});

// The client update as the launcher does it: a check run and, when it asks, the fetching run,
// which is given what the check run handed over.
std::vector<RunOutcome> RunClientUpdate(const std::string& base, const UpdateRunOptions& options);

}  // namespace corvane::test
