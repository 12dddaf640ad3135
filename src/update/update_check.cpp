#include "update/update_check.h"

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
bool ClearlyOlder(const std::string& path, std::optional<uint64_t> record_written) {
  constexpr uint64_t kTwoSeconds = 20'000'000;  // in 100-ns units
  const std::optional<uint64_t> file_written = FileLastWriteTime(path);
  return record_written && file_written && *file_written + kTwoSeconds <= *record_written;
}

bool EnsureFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  return folder.empty() || CreateFolders(folder);
}

}  // namespace

TUpdateCheck::TUpdateCheck(std::string launcher_folder, std::string record_file_name, UpdateRunHost& host)
    : launcher_folder_(WithFinalSeparator(std::move(launcher_folder))),
      record_file_name_(std::move(record_file_name)),
      host_(host) {}

std::string TUpdateCheck::PathOf(std::string_view file_name) const { return launcher_folder_ + std::string(file_name); }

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
  const std::string path = PathOf(kLocalManifestName);
  return EnsureFolderOf(path) && ReplaceFileContent(path, body);
}

bool TUpdateCheck::LoadLocalManifest() {
  manifest_list_ = nullptr;
  manifest_.reset();
  const std::string path = PathOf(kLocalManifestName);
  if (!FileExists(path)) return false;
  std::string error_text;
  const std::optional<std::string> text = ReadFileText(path, TJson::kMaxDocumentBytes, error_text);
  if (!text) {
    host_.LogLine("LoadUpdateJson: " + error_text);
    return false;
  }
  std::unique_ptr<TJsonBase> root = TJson::ParseDocument(*text);
  if (!root || root->KindOf() != JsonKind::jsList || root->ElementCount() < 1) return false;
  manifest_ = std::move(root);
  manifest_list_ = static_cast<const TJsonList*>(manifest_.get());
  return true;
}

void TUpdateCheck::LoadRecords() {
  records_changed_ = false;
  records_.Clear();
  const std::string record_path = PathOf(record_file_name_);
  if (!FileExists(record_path)) return;
  std::string error_text;
  const std::optional<uint64_t> written = FileLastWriteTime(record_path);
  const std::optional<std::string> text = ReadFileText(record_path, kMaxRecordFileBytes, error_text);
  if (!text) return;
  ForEachLine(*text, [this, written](std::string_view line) {
    std::optional<TLocalFileInfo> record = ParseRecordLine(line);
    // Unsafe names cannot match an accepted entry; the first record of a name wins.
    if (!record || !IsSafeRelativePath(record->FileName) || records_.Find(record->FileName)) return;
    const std::string path = PathOf(record->FileName);
    // One look at the file in the usual case: -1 is either no file or a date beyond MS-DOS stamps.
    const int32_t stamp = FileModificationStamp(path);
    if (stamp != -1 || FileExists(path)) {
      if (stamp != record->Stamp || !ClearlyOlder(path, written)) {
        record->FileHash = Digest(path);
        // Cut short by a stop: the record goes, and the next run digests the file.
        if (host_.StopRequested()) {
          records_changed_ = true;
          return;
        }
        record->Stamp = stamp;
        records_changed_ = true;
      }
    }
    const std::string name = record->FileName;
    records_.Add(name, std::make_unique<TLocalFileInfo>(std::move(*record)));
  });
}

ScanDecision TUpdateCheck::ScanManifest(std::vector<TLocalFileInfo>& pending) {
  valid_bytes_ = 0;
  all_bytes_ = 0;
  int64_t need_bytes = 0;
  const int32_t count = manifest_list_ ? manifest_list_->ElementCount() : 0;
  for (int32_t i = 0; i < count; ++i) {
    if (host_.StopRequested()) return ScanDecision::UpToDate;
    const TManifestEntry entry = ReadManifestEntry(*manifest_list_->ElementAt(i));
    if (i % 10 == 0) {
      host_.PostStatus(CheckingStatusPrefix() + entry.File);
      host_.PostTotalProgress(i + 1, count);
    }
    switch (CheckEntry(entry)) {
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
  host_.PostTotalProgress(ValidBytes(), all_bytes_);
  return DecideScan(ValidBytes(), all_bytes_, need_bytes);
}

TUpdateCheck::EntryState TUpdateCheck::CheckEntry(const TManifestEntry& entry) {
  if (!IsSafeRelativePath(entry.File)) {
    host_.LogLine(RefusedPathLogPrefix() + entry.File);
    return EntryState::Refused;
  }
  const std::string path = PathOf(entry.File);
  if (!FileExists(path)) {
    records_.Remove(entry.File);
    records_changed_ = true;
    // Nothing to download for an empty file: the byte counters would never ask for it.
    return entry.Size == 0 && RestoreEmptyFile(entry) ? EntryState::Valid : EntryState::ToFetch;
  }
  if (const TLocalFileInfo* record = records_.Find(entry.File)) {
    if (SameDigest(record->FileHash, entry.Hash)) return EntryState::Valid;
    records_.Remove(entry.File);
    records_changed_ = true;
    return EntryState::ToFetch;
  }
  return CheckFileWithoutRecord(entry, path);
}

TUpdateCheck::EntryState TUpdateCheck::CheckFileWithoutRecord(const TManifestEntry& entry, const std::string& path) {
  // The stamp before the content: a change while digesting shows as a new stamp next time.
  const int32_t stamp = FileModificationStamp(path);
  if (!SameDigest(Digest(path), entry.Hash)) return EntryState::ToFetch;
  records_.Add(entry.File, std::make_unique<TLocalFileInfo>(TLocalFileInfo{entry.File, entry.Hash, stamp, false}));
  records_changed_ = true;
  return EntryState::Valid;
}

bool TUpdateCheck::RestoreEmptyFile(const TManifestEntry& entry) {
  const std::string path = PathOf(entry.File);
  if (!EnsureFolderOf(path) || !ReplaceFileContent(path, {})) return false;
  if (VerifyFile(entry.File, entry.Hash)) return true;
  // The entry is not an empty file after all; leave the installation as it was.
  RemoveFile(path);
  records_.Remove(entry.File);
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
    if (records_.Remove(file_name)) records_changed_ = true;
    return false;
  }
  const bool matches = SameDigest(digest, hash);
  TLocalFileInfo* record = records_.Find(file_name);
  if (!record) {
    records_.Add(file_name, std::make_unique<TLocalFileInfo>(TLocalFileInfo{std::string(file_name), digest, stamp, false}));
    records_changed_ = true;
    return matches;
  }
  if (!matches || record->FileHash != digest || record->Stamp != stamp) records_changed_ = true;
  record->FileName = std::string(file_name);
  record->FileHash = digest;
  record->Stamp = stamp;
  return matches;
}

bool TUpdateCheck::SaveRecords() {
  std::string content;
  records_.First();
  while (!records_.AtEnd()) content += FormatRecordLine(*records_.Next()) + "\r\n";
  const std::string path = PathOf(record_file_name_);
  if (!EnsureFolderOf(path) || !ReplaceFileContent(path, content)) {
    host_.LogLine(Utf8ToAnsi("无法保存文件记录: ") + record_file_name_);
    return false;
  }
  records_changed_ = false;
  return true;
}

}  // namespace corvane
