#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "net/http/connection_pool.h"
#include "net/http/download_files.h"
#include "ui/messages.h"
#include "ui/window_handle.h"
#include "platform/auto_reset_event.h"
#include "update/full_package.h"
#include "update/local_file_info.h"
#include "manifest/tree_statement.h"
#include "update/mirror_probe.h"
#include "update/ordered_log.h"
#include "update/update_check.h"
#include "update/update_run_host.h"
#include "update/statement_check.h"
#include "update/update_run_options.h"

namespace corvane {

class EntryFinisher;
class THttpGetDocument;

// Below this size a file comes over one connection, otherwise over several.
inline constexpr int64_t kSingleConnectionMaxBytes = 4096;
inline constexpr uint8_t kEntryConnections = 5;
inline constexpr int kFetchPasses = 3;
inline constexpr uint32_t kDownloadPollMs = 10;
// The skin library is loaded by the running launcher: its archive waits for the next start.
inline constexpr std::string_view kSkinLibrary = "imgdata.dll";

// The connections a file of that many bytes is downloaded over.
constexpr uint8_t ConnectionsFor(int64_t size) { return size <= kSingleConnectionMaxBytes ? 1 : kEntryConnections; }
// The downloads of a pass in flight together keep at most this many connections to the server
// busy: small files many at a time, large ones a few.
inline constexpr int kConnectionsPerServer = 16;
// The connections a download of that many bytes keeps busy: one per range of its first split,
// at most ConnectionsFor(size).
int EntryConnectionCost(int64_t size);

// What a run has fetched, for a summary.
struct UpdateRunStatistics {
  int32_t files_fetched = 0;  // downloads completed, the full package included
  int64_t bytes_fetched = 0;  // their sizes
  // The signed statement the run accepted: its version and expiry (seconds since 1970); 0 when
  // the run checked no signature.
  int64_t signed_version = 0;
  int64_t signed_expires = 0;
};

// One update run on a thread of its own: finds an update server that answers, fetches and
// stores the manifest, checks the installed files against it and then reports what is needed
// (a check run, gameclient.ini [Main] "UpdateNow" 0) or fetches it (UpdateNow 1: single files;
// 2: the full package first). It talks to the window only by posting WM_STATUSTEXT,
// WM_TOTALPROGRESS, WM_ITEMPROGRESS, WM_SPEED and, at its end unless it was stopped, one
// WM_UPDATEDONE (wParam an UpdateResult, lParam the mode). The run log ErrorLog.txt is written
// when the object is destroyed.
//
// Create and destroy it on the window's thread. Destruction stops the run: the stop request is
// set, a document fetch in progress is aborted, a mirror probe wait ends, the thread is joined,
// then the probes are aborted and joined, so no download event or probe report outlives it.
class TUpdateThread final : private UpdateRunHost {
public:
  // base_url: the update base address; manifest_name: "update.json"; record_file_name:
  // "data\update.local" or a zone's; mode: 0 client update, 1 zone update. Starts running.
  TUpdateThread(WindowHandle window, std::string base_url, std::string manifest_name, std::string record_file_name,
                int32_t mode, UpdateRunOptions options);
  ~TUpdateThread() override;
  TUpdateThread(const TUpdateThread&) = delete;
  TUpdateThread& operator=(const TUpdateThread&) = delete;

  // The UpdateNow value read at creation: 0 check, 1 single files, 2 full package. Other stored
  // values count as 0, so a damaged value never passes for a finished update.
  uint8_t UpdateNowValue() const { return update_now_at_start_; }
  // Stops the run, as destruction does, and waits for its thread; the run log is still written
  // at destruction. Files the run put in place before it ended are in its statistics.
  void Stop();
  // Any thread; final once WM_UPDATEDONE has been posted or Stop has returned.
  UpdateRunStatistics Statistics() const;
  // On the window's thread once WM_UPDATEDONE has come: what a check run that asked for work read
  // of the installation, for UpdateRunOptions::earlier_check of the run that does the work. Empty
  // for other runs, and when the check's manifest or records do not stand for what is stored.
  std::shared_ptr<TCheckedInstallation> TakeCheckedInstallation() { return std::move(checked_); }

private:
  enum class ManifestOutcome { kAccepted, kRefused, kEnded };
  // kEnded: the search ended on a failure that has been reported.
  enum class ManifestSearch { kFound, kNotFound, kEnded };
  struct FetchedDocument {
    bool ok = false;
    std::string body;
    std::string error_text;  // the head of an unexpected response
    std::string reason;      // why it failed, in words
  };
  // The totals that a download's progress is added to.
  struct ProgressBase {
    int64_t valid = 0;
    int64_t all = 0;
  };

  // UpdateRunHost, also used by the check of the installed files.
  void PostStatus(const std::string& text) override;
  void PostTotalProgress(int64_t done, int64_t total) override;
  void LogLine(const std::string& text) override;
  // A line of one entry's group (see OrderedLog).
  void LogEntryLine(OrderedLog::Group group, const std::string& text);
  bool StopRequested() const override { return stop_requested_.load(); }
  uint32_t Ticks() const override;
  void PostItemProgress(int64_t position, int64_t maximum);
  void PostSpeed(uint32_t bytes, uint32_t milliseconds);
  void DebugOutput(const std::string& text) const;
  void RequestStop();

  // update_thread.cpp: the run and its steps.
  void Execute();
  UpdateResult RunCaught();
  UpdateResult RunSteps();
  UpdateResult Failed(const std::string& status);
  UpdateResult ManifestNotFound();
  UpdateResult CheckRun(std::vector<TLocalFileInfo>& pending);
  ScanDecision Scan(std::vector<TLocalFileInfo>& pending);

  // run_leftovers.cpp
  void SweepLeftovers(const std::vector<TLocalFileInfo>& pending);
  static std::string FolderKey(std::string folder);
  bool NothingLeftIn(const std::string& folder) const;
  void MayLeaveSomethingIn(const std::string& folder);
  std::vector<std::string> OwnFiles() const;
  std::set<std::string> FoldersOfTargets() const;

  // fetch_passes.cpp
  struct EntryDownload;  // entry_download.h
  void FetchPasses(std::vector<TLocalFileInfo>& pending);
  std::vector<size_t> FetchPass(const std::vector<TLocalFileInfo>& pending);
  void DownloadPass(const std::vector<TLocalFileInfo>& pending, std::vector<OrderedLog::Group>& groups,
                    EntryFinisher& finisher);
  void WriteUpdateNow(int32_t value) const;

  // manifest_fetch.cpp
  ManifestSearch FetchManifest();
  ManifestSearch FetchFromCandidates(const std::vector<std::string>& candidates);
  ManifestOutcome FetchManifestFrom(const std::string& address);
  std::vector<std::string> ResolveByPublicDns();
  std::vector<std::string> HostAddresses() const;
  FetchedDocument FetchDocument(const std::string& url, const std::string& address);

  // entry_fetch.cpp
  // The valid bytes and those of downloaded entries still being finished: what the total
  // progress shows as done.
  int64_t DoneBytes() const { return check_.ValidBytes() + finishing_bytes_.load(); }
  // Starts the download of entry i of n (index in the pending list); it and then (on another
  // thread) the entry's unpacking and verification log into the entry's group.
  std::unique_ptr<EntryDownload> StartEntryDownload(const TLocalFileInfo& entry, size_t index, int32_t i, int32_t n,
                                                    OrderedLog::Group group);
  bool EndEntryDownload(EntryDownload& download);
  std::string EntryLocalPath(const TLocalFileInfo& entry) const;
  void MakeFolder(const std::string& folder);
  bool FinishEntry(const TLocalFileInfo& entry, OrderedLog::Group group);
  // What the finisher shows, unless a download is in progress: that one has the window's status
  // line and item bar then.
  void PostFinishStatus(const std::string& text);
  void PostFinishProgress(uint32_t position, uint32_t maximum);
  bool UnpackVerified(const TLocalFileInfo& entry, const std::string& archive, OrderedLog::Group group);
  // Without a file extracted, failure tells why.
  int32_t UnpackEntry(const std::string& archive, const std::string& target, const std::string& file_name,
                      int64_t& archive_size, std::string& failure);
  enum class DownloadEnd : uint8_t { kCompleted, kFailed, kRefused };
  // kRefused: the download completed, but check refused the file, which was not moved into place.
  DownloadEnd DownloadFile(const std::string& url, const std::string& folder, int64_t size, uint8_t connections,
                           ProgressBase base, const std::string& start_log_line, OrderedLog::Group group,
                           DownloadCheck check);

  // full_package.cpp
  bool FetchFullPackage();
  bool UnpackPackage(const std::string& path);
  bool PackageMatches(const std::string& path, const TPackageDescription& description);

  // signed_tree.cpp: the operator's signature, when launcher.dat names its key.
  bool Signed() const { return options_.update_key.has_value(); }
  void ReadAcceptedVersion();
  // Fetches the statement beside the manifest from the server that sent it and checks it.
  bool StatementVouchesFor(const std::string& manifest, const std::string& address);
  bool ReleaseVouchedFor(const std::string& release, const std::string& address);
  void TrustRefused(TrustFailure failure, const std::string& detail, const std::string& sources);
  // After a run that succeeded: the accepted version becomes the lowest acceptable one.
  void RecordAcceptedVersion();
  std::string AcceptedVersionPath() const;

  // mirror_choice.cpp
  void ChooseMirrors();
  std::string NextMirrorAddress();
  void ProbeRound(const std::vector<std::string>& candidates, bool first_round);

  const WindowHandle window_;
  const std::string base_url_;
  const std::string manifest_name_;
  const int32_t mode_;
  UpdateRunOptions options_;
  std::shared_ptr<TCheckedInstallation> checked_;  // set before WM_UPDATEDONE is posted
  TUpdateCheck check_;  // the records, the manifest and the byte counters

  std::atomic<int64_t> finishing_bytes_{0};  // downloaded entries not yet unpacked and verified
  std::atomic<int64_t> in_flight_bytes_{0};  // received by the entries' downloads in flight
  std::atomic<bool> downloading_{false};     // entries' downloads are in progress
  // The pass's downloads: when it began, what they received since, and the one the item bar
  // follows (by its sequence number).
  std::atomic<uint32_t> pass_start_{0};
  std::atomic<int64_t> pass_bytes_{0};
  std::atomic<uint64_t> item_owner_{0};
  uint64_t next_sequence_ = 0;
  std::unordered_set<std::string> made_folders_;
  // Folders (FolderKey) that the last sweep read and found clean, until a download of the run
  // may have left something there; only the run's thread uses it.
  std::set<std::string> swept_clean_;
  std::atomic<uint8_t> download_state_{0};  // 0 running, 1 failed, 2 completed, 3 refused
  AutoResetEvent download_ended_;           // cuts the poll's sleep short when the download ends
  OrderedLog log_;
  std::mutex fetch_lock_;
  THttpGetDocument* current_fetch_ = nullptr;  // owned by the run's thread while it fetches
  std::string package_path_;  // the full package's local path, once its description has come
  std::string manifest_digest_;
  std::string manifest_address_;  // the address that served the manifest the run took
  std::string manifest_problem_;  // why the last document a server answered was no manifest
  std::string trust_problem_;     // the status of the last refusal of a signed tree
  std::string package_refusal_;   // the status when the package description was refused
  int64_t accepted_version_ = 0;  // the highest version accepted before this run
  std::optional<TreeStatementFields> statement_;  // accepted with the manifest
  std::atomic<int64_t> signed_version_{0};
  std::atomic<int64_t> signed_expires_{0};
  uint8_t update_now_at_start_ = 0;
  uint8_t update_now_ = 0;  // the run's working copy: 2 becomes 1 after the full package
  std::vector<std::string> mirror_addresses_;
  int32_t mirror_cursor_ = 0;
  std::atomic<bool> stop_requested_{false};
  std::atomic<int32_t> files_fetched_{0};
  std::atomic<int64_t> bytes_fetched_{0};
  TMirrorProbe probe_;
  TConnectionPool connections_;  // kept between the run's downloads
  std::thread thread_;  // last: it uses everything above
};

}  // namespace corvane
