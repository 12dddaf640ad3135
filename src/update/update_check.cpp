#include "update/update_check.h"

#include <algorithm>
#include <utility>

#include "json/json_parser.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "manifest/md5_text.h"
#include "update/read_file_text.h"
#include "update/record_lines.h"
#include "manifest/safe_relative_path.h"

namespace corvane {
namespace {

const std::string& CheckingStatusPrefix() {
  static const std::string text = Utf8ToAnsi("校验文件：");
  return text;
}

const std::string& RefusedPathLogPrefix() {
  static const std::string text = Utf8ToAnsi("拒绝越出程序目录的文件: ");
  return text;
}

// A digest that failed is empty and must match nothing, not even an empty published hash.
bool SameDigest(std::string_view digest, std::string_view hash) { return !digest.empty() && digest == hash; }

std::string WithFinalSeparator(std::string folder) {
  if (!folder.empty() && !FileNameOf(folder).empty()) folder += '\\';
  return folder;
}

// Stamps have two-second steps: a file changed within two seconds of its verification can keep
// its stamp. Only a file last written clearly before its record was can rest on the record.
bool ClearlyOlder(uint64_t file_written, std::optional<uint64_t> record_written) {
  constexpr uint64_t kTwoSeconds = 20'000'000;  // in 100-ns units
  return record_written && file_written + kTwoSeconds <= *record_written;
}

bool EnsureFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  return folder.empty() || CreateFolders(folder);
}

// A folder kept open beyond one load or scan could stand for one moved since: lets it go however
// they end.
class ForgetOnExit {
public:
  explicit ForgetOnExit(FileLooker& looker) : looker_(looker) {}
  ForgetOnExit(const ForgetOnExit&) = delete;
  ForgetOnExit& operator=(const ForgetOnExit&) = delete;
  ~ForgetOnExit() { looker_.Forget(); }

private:
  FileLooker& looker_;
};

}  // namespace

TUpdateCheck::TUpdateCheck(std::string launcher_folder, std::string record_file_name, UpdateRunHost& host)
    : launcher_folder_(WithFinalSeparator(std::move(launcher_folder))),
      record_file_name_(std::move(record_file_name)),
      host_(host) {}

std::string TUpdateCheck::PathOf(std::string_view file_name) const { return launcher_folder_ + std::string(file_name); }

const std::string& TUpdateCheck::LookPath(std::string_view file_name) {
  look_path_.assign(launcher_folder_).append(file_name);
  return look_path_;
}

std::optional<TLocalFileInfo> TUpdateCheck::FindRecord(std::string_view file_name) const {
  const TRecordTable::Place place = records_->Find(file_name);
  if (place == TRecordTable::kNone) return std::nullopt;
  return TLocalFileInfo{std::string(records_->NameOf(place)), std::string(records_->HashOf(place)),
                        records_->StampOf(place), false};
}

std::string TUpdateCheck::Digest(const std::string& path) {
  ++digest_count_;
  return FileMd5Text(path, [this] { return host_.StopRequested(); });
}

void TUpdateCheck::AddValidBytes(int64_t size) {
  int64_t valid = valid_bytes_.load();
  while (!valid_bytes_.compare_exchange_weak(valid, SaturatingAdd(valid, size))) {
  }
}

bool TUpdateCheck::StoreLocalManifest(std::string_view body) {
  stored_body_.clear();
  stored_tree_.reset();
  copy_read_at_store_ = false;
  const std::string path = PathOf(kLocalManifestName);
  return EnsureFolderOf(path) && ReplaceFileContent(path, body);
}

bool TUpdateCheck::StoreLocalManifest(std::string body, std::unique_ptr<TJsonBase> checked) {
  const bool held = CopyHoldsHandedOverBytes(body);
  if (!held && !StoreLocalManifest(std::string_view(body))) return false;
  stored_body_ = std::move(body);
  stored_tree_ = std::move(checked);
  copy_read_at_store_ = held;
  return true;
}

// The check run before this one stored these very bytes, and the copy still holds them: writing
// them again would change nothing but the copy's write time. The copy is read to be sure, and
// that read is the one LoadLocalManifest would make. A copy made read-only meanwhile could not be
// replaced, so it is left to fail as before.
bool TUpdateCheck::CopyHoldsHandedOverBytes(std::string_view body) const {
  if (!earlier_ || body != earlier_->manifest_body) return false;
  const std::string path = PathOf(kLocalManifestName);
  const std::optional<FileLook> look = LookAtFile(path);
  if (!look || look->size != body.size() || IsFileReadOnly(path)) return false;
  std::string error_text;
  const std::optional<std::string> text = ReadFileText(path, body.size(), error_text);
  return text && *text == body;
}

bool TUpdateCheck::LoadLocalManifest() {
  manifest_list_ = nullptr;
  manifest_checked_ = false;
  manifest_.reset();
  manifest_body_.clear();
  std::string stored_body = std::move(stored_body_);
  std::unique_ptr<TJsonBase> stored_tree = std::move(stored_tree_);
  stored_body_.clear();
  // The store read the copy back already when it found the copy holding the stored bytes.
  bool same = std::exchange(copy_read_at_store_, false) && stored_tree;
  std::unique_ptr<TJsonBase> root;
  if (!same) {
    const std::string path = PathOf(kLocalManifestName);
    if (!FileExists(path)) return false;
    std::string error_text;
    const std::optional<std::string> text = ReadFileText(path, TJson::kMaxDocumentBytes, error_text);
    if (!text) {
      host_.LogLine("LoadUpdateJson: " + error_text);
      return false;
    }
    // The same bytes parse to the same tree.
    same = stored_tree && *text == stored_body;
    root = same ? nullptr : TJson::ParseDocument(*text);
  }
  if (same) root = std::move(stored_tree);
  if (!root || root->KindOf() != JsonKind::jsList || root->ElementCount() < 1) return false;
  manifest_checked_ = same;
  if (same) manifest_body_ = std::move(stored_body);
  manifest_ = std::move(root);
  manifest_list_ = static_cast<const TJsonList*>(manifest_.get());
  return true;
}

void TUpdateCheck::TakeOver(std::shared_ptr<TCheckedInstallation> earlier) {
  if (earlier && earlier->launcher_folder == launcher_folder_ && earlier->record_file_name == record_file_name_) {
    earlier_ = std::move(earlier);
  }
}

std::unique_ptr<TJsonBase> TUpdateCheck::TakeEarlierManifest(std::string_view body) {
  if (!earlier_ || !earlier_->manifest || body != earlier_->manifest_body) return nullptr;
  return std::move(earlier_->manifest);
}

const std::string& TUpdateCheck::EarlierManifestDigest() const {
  static const std::string none;
  return earlier_ ? earlier_->manifest_digest : none;
}

std::unique_ptr<TCheckedInstallation> TUpdateCheck::HandOver() {
  if (!manifest_checked_ || !record_file_ || records_changed_) return nullptr;
  auto handed = std::make_unique<TCheckedInstallation>();
  handed->launcher_folder = launcher_folder_;
  handed->record_file_name = record_file_name_;
  handed->manifest_body = std::move(manifest_body_);
  handed->manifest = std::move(manifest_);
  handed->records = std::exchange(records_, std::make_unique<TRecordTable>());
  handed->record_file_size = record_file_->size;
  handed->record_file_written = record_file_->last_write;
  handed->clean_folders = std::move(clean_folders_);
  manifest_list_ = nullptr;
  manifest_checked_ = false;
  manifest_body_.clear();
  record_file_.reset();
  return handed;
}

void TUpdateCheck::Release() {
  manifest_list_ = nullptr;
  manifest_checked_ = false;
  manifest_.reset();
  manifest_body_ = std::string();
  stored_tree_.reset();
  stored_body_ = std::string();
  copy_read_at_store_ = false;
  earlier_.reset();
  records_ = std::make_unique<TRecordTable>();
  record_file_.reset();
  scanned_folders_.clear();
  clean_folders_.clear();
}

const CleanFolders& TUpdateCheck::EarlierCleanFolders() const {
  static const CleanFolders none;
  return earlier_ ? earlier_->clean_folders : none;
}

// The earlier check's table, when the record file is as it was when that table stood for it.
bool TUpdateCheck::TakeEarlierRecords(const std::optional<FileLook>& record_file) {
  if (!earlier_ || !earlier_->records) return false;
  std::unique_ptr<TRecordTable> records = std::move(earlier_->records);
  if (!record_file || record_file->size != earlier_->record_file_size ||
      record_file->last_write != earlier_->record_file_written) {
    return false;
  }
  records_ = std::move(records);
  record_file_ = record_file;
  return true;
}

void TUpdateCheck::LoadRecords() {
  const ForgetOnExit forget(looker_);
  records_changed_ = false;
  const std::string record_path = PathOf(record_file_name_);
  const bool present = FileExists(record_path);
  const std::optional<FileLook> record_file = present ? LookAtFile(record_path) : std::nullopt;
  const std::optional<uint64_t> written = record_file ? std::optional(record_file->last_write) : std::nullopt;
  if (TakeEarlierRecords(record_file)) {
    // The table is what the unchanged file reads as; each record gets what a read gives it.
    for (TRecordTable::Place place = 0; place < records_->End(); ++place) {
      if (records_->In(place) && !RefreshRecord(place, written)) records_->RemoveAt(place);
    }
    load_looks_current_ = true;
    return;
  }
  records_->Clear();
  record_file_.reset();
  if (!present) return;
  std::string error_text;
  const std::optional<std::string> text = ReadFileText(record_path, kMaxRecordFileBytes, error_text);
  if (!text) return;
  // Changed between the look and the read: the table stands for no known state of the file.
  if (record_file && record_file->size == text->size()) record_file_ = record_file;
  // Names and hashes take less room than their lines.
  records_->Reserve(static_cast<size_t>(std::count(text->begin(), text->end(), '\n')) + 1, text->size());
  ForEachLine(*text, [this, written](std::string_view line) {
    const std::optional<RecordLineParts> parsed = SplitRecordLine(line);
    // Unsafe names cannot match an accepted entry.
    if (!parsed || !IsSafeRelativePath(parsed->name)) return;
    // The first record of a name wins.
    const TRecordTable::Place place = records_->Add(parsed->name, parsed->hash, parsed->stamp);
    if (place != TRecordTable::kNone && !RefreshRecord(place, written)) records_->RemoveAt(place);
  });
  load_looks_current_ = true;
}

// One look at a recorded file tells whether it is there, its stamp and its write time; it is
// digested again when its stamp changed or it was not written clearly before the record file.
// False when a stop cut that digest short: the record must go, and the next run digests the file.
bool TUpdateCheck::RefreshRecord(TRecordTable::Place place, std::optional<uint64_t> record_written) {
  records_->SetSeenAtLoad(place, false);
  const std::string& path = LookPath(records_->NameOf(place));
  const std::optional<FileLook> look = looker_.Look(path);
  if (!look) return true;
  if (look->stamp != records_->StampOf(place) || !ClearlyOlder(look->last_write, record_written)) {
    records_->SetHash(place, Digest(path));
    records_changed_ = true;
    if (host_.StopRequested()) return false;
    records_->SetStamp(place, look->stamp);
  }
  records_->SetSeenAtLoad(place, true);
  return true;
}

ScanDecision TUpdateCheck::ScanManifest(std::vector<TLocalFileInfo>& pending) {
  valid_bytes_ = 0;
  all_bytes_ = 0;
  int64_t need_bytes = 0;
  const ForgetOnExit forget(looker_);
  const int32_t count = manifest_list_ ? manifest_list_->ElementCount() : 0;
  uint32_t shown_at = 0;
  TManifestEntry entry;
  scanned_folders_.clear();
  std::string last_folder = "\n";  // no folder's name
  for (int32_t i = 0; i < count; ++i) {
    if (host_.StopRequested()) return ScanDecision::UpToDate;
    ReadManifestEntry(*manifest_list_->ElementAt(i), entry);
    if (i % 10 == 0 && (i == 0 || host_.Ticks() - shown_at >= kCheckingStatusIntervalMs)) {
      shown_at = host_.Ticks();
      host_.PostStatus(CheckingStatusPrefix() + entry.File);
      host_.PostTotalProgress(i + 1, count);
    }
    const EntryState state = CheckEntry(entry);
    if (state != EntryState::Refused) {
      // Files of one folder mostly follow each other.
      std::string folder = FolderOf(entry.File);
      if (folder != last_folder) scanned_folders_.insert(launcher_folder_ + (last_folder = std::move(folder)));
    }
    switch (state) {
      case EntryState::Refused:
        break;
      case EntryState::Valid:
        all_bytes_ = SaturatingAdd(all_bytes_, entry.Size);
        AddValidBytes(entry.Size);
        break;
      case EntryState::ToFetch:
        all_bytes_ = SaturatingAdd(all_bytes_, entry.Size);
        need_bytes = SaturatingAdd(need_bytes, entry.Size);
        pending.push_back(TLocalFileInfo{entry.File, entry.Hash, entry.Size, entry.IsZip});
        break;
    }
  }
  load_looks_current_ = false;
  host_.PostTotalProgress(ValidBytes(), all_bytes_);
  return DecideScan(ValidBytes(), all_bytes_, need_bytes);
}

TUpdateCheck::EntryState TUpdateCheck::CheckEntry(const TManifestEntry& entry) {
  if (!IsSafeRelativePath(entry.File)) {
    host_.LogLine(RefusedPathLogPrefix() + entry.File);
    return EntryState::Refused;
  }
  const TRecordTable::Place place = records_->Find(entry.File);
  const bool recorded = place != TRecordTable::kNone;
  std::optional<FileLook> look;
  // A file that the load of its record found in place is not looked at twice.
  if (!recorded || !records_->SeenAtLoad(place) || !load_looks_current_) {
    look = looker_.Look(LookPath(entry.File));
    if (!look) {
      if (recorded) records_->RemoveAt(place);
      records_changed_ = true;
      // Nothing to download for an empty file: the byte counters would never ask for it.
      return entry.Size == 0 && RestoreEmptyFile(entry) ? EntryState::Valid : EntryState::ToFetch;
    }
  }
  if (recorded) {
    if (SameDigest(records_->HashOf(place), entry.Hash)) return EntryState::Valid;
    records_->RemoveAt(place);
    records_changed_ = true;
    return EntryState::ToFetch;
  }
  return CheckFileWithoutRecord(entry, PathOf(entry.File), look->stamp);
}

// stamp: taken before the content is read, so that a change while digesting shows as a new
// stamp next time.
TUpdateCheck::EntryState TUpdateCheck::CheckFileWithoutRecord(const TManifestEntry& entry, const std::string& path,
                                                              int32_t stamp) {
  if (!SameDigest(Digest(path), entry.Hash)) return EntryState::ToFetch;
  records_->Add(entry.File, entry.Hash, stamp);
  records_changed_ = true;
  return EntryState::Valid;
}

bool TUpdateCheck::RestoreEmptyFile(const TManifestEntry& entry) {
  const std::string path = PathOf(entry.File);
  if (!EnsureFolderOf(path) || !ReplaceFileContent(path, {})) return false;
  if (VerifyFile(entry.File, entry.Hash)) return true;
  // The entry is not an empty file after all; leave the installation as it was.
  RemoveFile(path);
  records_->Remove(entry.File);
  return false;
}

bool TUpdateCheck::VerifyFile(std::string_view file_name, std::string_view hash) {
  if (!IsSafeRelativePath(file_name)) return false;
  const std::string path = PathOf(file_name);
  if (!FileExists(path)) return false;
  const int32_t stamp = FileModificationStamp(path);
  const std::string digest = Digest(path);
  // Cut short by a stop: what the record said may be wrong now, and the next run digests the file.
  if (host_.StopRequested()) {
    if (records_->Remove(file_name)) records_changed_ = true;
    return false;
  }
  const bool matches = SameDigest(digest, hash);
  if (!matches) records_changed_ = true;
  Record(file_name, digest, stamp);
  return matches;
}

bool TUpdateCheck::RecordVerifiedFile(std::string_view file_name, std::string_view hash) {
  if (!IsSafeRelativePath(file_name)) return false;
  const std::string path = PathOf(file_name);
  if (!FileExists(path)) return false;
  Record(file_name, std::string(hash), FileModificationStamp(path));
  return true;
}

void TUpdateCheck::Record(std::string_view file_name, const std::string& digest, int32_t stamp) {
  // The name's spelling may change without the file being rewritten.
  record_file_.reset();
  const TRecordTable::Place place = records_->Find(file_name);
  if (place == TRecordTable::kNone) {
    records_->Add(file_name, digest, stamp);
    records_changed_ = true;
    return;
  }
  if (records_->HashOf(place) != digest || records_->StampOf(place) != stamp) records_changed_ = true;
  records_->Respell(place, file_name);
  records_->SetHash(place, digest);
  records_->SetStamp(place, stamp);
}

bool TUpdateCheck::SaveRecords() {
  record_file_.reset();
  std::string content;
  // Besides names and hashes, a line has a stamp of at most 11 characters and 4 more.
  content.reserve(records_->TextBytes() + static_cast<size_t>(records_->Count()) * 15);
  bool reads_back = true;
  for (TRecordTable::Place place = 0; place < records_->End(); ++place) {
    if (!records_->In(place)) continue;
    // Every name in the table is a safe one, and no two are equal.
    const std::string_view name = records_->NameOf(place);
    const std::string_view hash = records_->HashOf(place);
    reads_back = reads_back && RecordLineReadsBack(name, hash, records_->StampOf(place));
    AppendRecordLine(content, name, hash, records_->StampOf(place));
    content += "\r\n";
  }
  const std::string path = PathOf(record_file_name_);
  if (!EnsureFolderOf(path) || !ReplaceFileContent(path, content)) {
    host_.LogLine(Utf8ToAnsi("无法保存文件记录: ") + record_file_name_);
    return false;
  }
  records_changed_ = false;
  const std::optional<FileLook> written = LookAtFile(path);
  const bool whole = content.size() <= kMaxRecordFileBytes;
  record_file_ = reads_back && whole && written && written->size == content.size() ? written : std::nullopt;
  return true;
}

}  // namespace corvane
