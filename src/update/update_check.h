#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_list.h"
#include "platform/file_looker.h"
#include "platform/fs.h"
#include "update/leftover_sweep.h"
#include "update/local_file_info.h"
#include "update/record_table.h"
#include "manifest/manifest_entry.h"
#include "update/scan_decision.h"
#include "update/update_run_host.h"

namespace corvane {

// The local copy of the last accepted manifest, below the launcher folder; shared by all runs.
inline constexpr std::string_view kLocalManifestName = "data\\update.json";
// The scan shows the entry it is at every tenth entry, but not more often than this: the window
// draws its status every 30 ms, and each message wakes its thread.
inline constexpr uint32_t kCheckingStatusIntervalMs = 30;

// What a check run that asked for work knew when it ended, for the fetching run after it: the
// manifest's bytes with their checked tree, and the record table with the size and write time of
// the record file that reads back as that table. The following run takes each part only while it
// still stands for what is on disk and on the server, and otherwise reads afresh.
struct TCheckedInstallation {
  std::string launcher_folder;
  std::string record_file_name;
  std::string manifest_body;
  std::unique_ptr<TJsonBase> manifest;
  std::string manifest_digest;  // MD5 text of manifest_body; set by the run
  std::unique_ptr<TRecordTable> records;
  uint64_t record_file_size = 0;
  uint64_t record_file_written = 0;
  // What the leftover sweep found clean (LeftoversMayBeIn), whatever the manifest.
  CleanFolders clean_folders;
};

// The state of one update run that concerns the installed files: the local manifest, the record
// table of earlier verifications and the byte counters. Its owner (the update run) calls the
// operations in order, one at a time; only the byte counters may be read meanwhile from another
// thread. Paths are code page 936, relative to the launcher folder.
class TUpdateCheck {
public:
  // launcher_folder: the folder the installation lives in, with or without a final separator;
  // record_file_name: "data\update.local" or a zone's record file.
  TUpdateCheck(std::string launcher_folder, std::string record_file_name, UpdateRunHost& host);
  TUpdateCheck(const TUpdateCheck&) = delete;
  TUpdateCheck& operator=(const TUpdateCheck&) = delete;

  // Replaces the local copy of the manifest with the bytes of an accepted one, in one step.
  bool StoreLocalManifest(std::string_view body);
  // The same for bytes already parsed and found a valid manifest by CheckManifest:
  // LoadLocalManifest takes parsed instead of parsing again when the local copy still holds
  // exactly these bytes. A copy that holds the bytes stored by the check run handed over is
  // left as it is.
  bool StoreLocalManifest(std::string body, std::unique_ptr<TJsonBase> checked);
  // True when the local copy parses to a list of at least one element, which is kept.
  bool LoadLocalManifest();
  // Fills the record table from the record file, digesting again only files whose stamp changed
  // or that were not written clearly (two seconds) before the record file.
  void LoadRecords();
  // A check run's findings for this run to take: what a later LoadRecords or TakeEarlierManifest
  // may use instead of reading again. Ignored when they are of another installation.
  void TakeOver(std::shared_ptr<TCheckedInstallation> earlier);
  // The earlier check's tree of the manifest when body holds the very bytes it was checked from.
  std::unique_ptr<TJsonBase> TakeEarlierManifest(std::string_view body);
  // The MD5 text of those bytes as the earlier run computed it; empty when it did not.
  const std::string& EarlierManifestDigest() const;
  // The manifest and the records for the run after this one, when the loaded manifest is the
  // checked tree of stored bytes and the record table is what the record file reads back as;
  // nothing otherwise. This object keeps neither.
  std::unique_ptr<TCheckedInstallation> HandOver();
  // The run is over: frees the manifest, the record table and whatever was taken over, on the
  // thread that built them. The byte counters stay.
  void Release();
  // Checks every manifest entry; fills pending with the entries to fetch (Stamp holding the
  // Size). Shows the first entry, then every tenth one once kCheckingStatusIntervalMs have passed
  // since the last one shown. Raises EInvalidCast for a malformed entry. The first scan after LoadRecords takes the
  // load's look at a recorded file as its own; later scans look again.
  ScanDecision ScanManifest(std::vector<TLocalFileInfo>& pending);
  // The folders of the entries that the last scan checked, each with its final separator.
  const std::set<std::string>& ScannedFolders() const { return scanned_folders_; }
  // The folders that this run's leftover sweep found clean, for a run after it.
  void FoundCleanFolders(CleanFolders clean) { clean_folders_ = std::move(clean); }
  // What the earlier check's sweep found clean; empty when nothing was taken over.
  const CleanFolders& EarlierCleanFolders() const;
  // Files may have changed since the records were loaded (the full package was unpacked): the
  // next scan looks at every file again.
  void FilesChanged() { load_looks_current_ = false; }
  // After a fetch: digests the file, records the result and tells whether it matches hash.
  bool VerifyFile(std::string_view file_name, std::string_view hash);
  // After a fetch whose file was checked against hash before it was moved into place: records it
  // without reading it again. False when the file is not there.
  bool RecordVerifiedFile(std::string_view file_name, std::string_view hash);
  // Replaces the record file with the table, oldest record first, in one step.
  bool SaveRecords();

  bool RecordsChanged() const { return records_changed_; }
  std::optional<TLocalFileInfo> FindRecord(std::string_view file_name) const;
  int RecordCount() const { return records_->Count(); }
  const TJsonList* Manifest() const { return manifest_list_; }
  // The loaded manifest is the checked tree that StoreLocalManifest was given: checking it again
  // would find it valid again.
  bool ManifestChecked() const { return manifest_checked_; }

  int64_t ValidBytes() const { return valid_bytes_.load(); }
  int64_t AllBytes() const { return all_bytes_; }
  // A verified fetch raises the valid bytes by its size.
  void AddValidBytes(int64_t size);

  // Files digested by this object so far.
  int DigestCount() const { return digest_count_; }

  const std::string& LauncherFolder() const { return launcher_folder_; }
  const std::string& RecordFileName() const { return record_file_name_; }

private:
  enum class EntryState { Valid, ToFetch, Refused };

  std::string PathOf(std::string_view file_name) const;
  // The same in a buffer of this object, valid until the next call.
  const std::string& LookPath(std::string_view file_name);
  std::string Digest(const std::string& path);
  void Record(std::string_view file_name, const std::string& digest, int32_t stamp);
  EntryState CheckEntry(const TManifestEntry& entry);
  EntryState CheckFileWithoutRecord(const TManifestEntry& entry, const std::string& path, int32_t stamp);
  bool RestoreEmptyFile(const TManifestEntry& entry);
  bool RefreshRecord(TRecordTable::Place place, std::optional<uint64_t> record_written);
  bool TakeEarlierRecords(const std::optional<FileLook>& record_file);
  bool CopyHoldsHandedOverBytes(std::string_view body) const;

  bool records_changed_ = false;
  bool load_looks_current_ = false;  // no file has been changed by the run since LoadRecords
  std::string launcher_folder_;
  std::unique_ptr<TRecordTable> records_ = std::make_unique<TRecordTable>();
  std::string look_path_;
  // Looks at files through their folder, kept open only during a load or a scan.
  FileLooker looker_;
  std::set<std::string> scanned_folders_;
  CleanFolders clean_folders_;
  // The record file as the table stands for it, while it does (no change since it was read or
  // written, and every record reads back from its line).
  std::optional<FileLook> record_file_;
  std::shared_ptr<TCheckedInstallation> earlier_;
  std::unique_ptr<TJsonBase> manifest_;
  std::string manifest_body_;  // the bytes of the loaded tree when it is a checked one
  // What the last StoreLocalManifest wrote, parsed, until LoadLocalManifest takes it.
  std::string stored_body_;
  std::unique_ptr<TJsonBase> stored_tree_;
  bool copy_read_at_store_ = false;  // the store found the copy holding stored_body_ already
  const TJsonList* manifest_list_ = nullptr;
  bool manifest_checked_ = false;
  std::atomic<int64_t> valid_bytes_{0};
  int64_t all_bytes_ = 0;
  std::string record_file_name_;
  UpdateRunHost& host_;
  int digest_count_ = 0;
};

}  // namespace corvane
