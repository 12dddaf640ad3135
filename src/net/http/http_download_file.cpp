// The downloader's files: the partial file and its resume record at the start, the final file
// at the end.
#include "net/http/http_download.h"

#include "net/http/download_files.h"
#include "net/http/download_texts.h"
#include "platform/file_io.h"
#include "platform/fs.h"
#include "platform/ini_document.h"

namespace corvane {
namespace {

// One past the last byte that a file of file_size bytes holds outside the missing ranges.
int64_t PresentEnd(const std::vector<TDownloadRange>& missing, int64_t file_size) {
  int64_t end = file_size;
  for (bool moved = true; moved;) {
    moved = false;
    for (const TDownloadRange& range : missing) {
      if (range.Last == end - 1) {
        end = range.First;
        moved = true;
      }
    }
  }
  return end;
}

}  // namespace

bool THttpDownload::TakeFileName(THttpWorker& worker, const std::string& name) {
  if (!IsUsableFileName(name)) {
    Fail(download_text::NoFileName(worker.PeerText(), worker.Response().Url));
    return false;
  }
  const THttpHeader& response = worker.Response();
  std::string last_modified = response.GetHeader("Last-Modified");
  if (last_modified.empty()) last_modified = response.GetHeader("Date");
  const std::lock_guard lock(names_mutex_);
  file_name_ = name;
  last_modified_ = std::move(last_modified);
  return true;
}

bool THttpDownload::BeginChunkedFile(THttpWorker& worker) {
  if (!TakeFileName(worker, FileNameFromUrl(worker.Response().Url))) return false;
  OpenWriter(PartialPath(), FileOpenMode::kTruncate);
  return writer_->IsOpen();
}

bool THttpDownload::BeginFile(THttpWorker& worker, bool first, bool multiple) {
  const THttpHeader& response = worker.Response();
  const std::string name = FileNameFromUrl(response.Url);
  if (!first) {
    if (response.InstanceLength == file_size_.load() && SameTextAscii(name, FileName())) return true;
    worker.NoteFailure(LengthErrorText(worker.PeerText(), worker.Request().Path, response.InstanceLength, file_size_.load()) +
                       " (" + name + ")");
    return false;
  }
  const int64_t size = response.InstanceLength != 0 ? response.InstanceLength : response.ContentLength;
  if (size <= 0) {
    Fail(download_text::NoFileSize(worker.PeerText(), worker.Request().Path));
    return false;
  }
  if (!TakeFileName(worker, name)) return false;
  file_size_.store(size);
  const std::string tmp = PartialPath();
  if (!multiple) {
    if (writer_ == nullptr) OpenWriter(tmp, FileOpenMode::kTruncate);
    return writer_->IsOpen();
  }
  const std::string resume_file = ResumeFilePath(folder_ + name);
  // One look: mostly there is none.
  const bool record_there = FileExists(resume_file);
  if (!record_there || !ResumeFrom(resume_file, tmp)) StartNewFile(resume_file, tmp, record_there);
  if (!writer_->IsOpen()) {
    Fail(WriteFailureText());
    return false;
  }
  ClaimFirstRange(worker);
  HandOutFirstRanges(response.GetHeader("ETag"));
  return true;
}

// resume_file is there.
bool THttpDownload::ResumeFrom(const std::string& resume_file, const std::string& tmp) {
  if (!FileExists(tmp) || ResumeFileSize(resume_file) != file_size_.load()) return false;
  if (pool_ == nullptr) pool_ = std::make_unique<TDownLoadChunk>();
  pool_->StartFromFile(resume_file, MinimumRangeCount(), file_size_.load());
  const std::vector<TDownloadRange> missing = pool_->Ranges();
  if (missing.empty()) return false;
  // A partial file cut shorter than the bytes the record says it holds cannot be trusted.
  if (FileLength(tmp).value_or(0) < PresentEnd(missing, file_size_.load())) {
    pool_->Clear();
    return false;
  }
  const int64_t present = file_size_.load() - pool_->Remaining();
  received_bytes_.store(present);
  written_bytes_.store(present);
  OpenWriter(tmp, FileOpenMode::kKeep);
  return true;
}

void THttpDownload::StartNewFile(const std::string& resume_file, const std::string& tmp, bool older) {
  received_bytes_.store(0);
  written_bytes_.store(0);
  if (pool_ == nullptr) pool_ = std::make_unique<TDownLoadChunk>();
  pool_->StartFresh(resume_file, MinimumRangeCount(), file_size_.load());
  // A new record: ranges left by an earlier download of another size must not outlive it.
  IniDocument record("");
  record.Set("Setup", "URL", url_);
  {
    const std::lock_guard lock(names_mutex_);
    record.Set("Setup", "LastModified", last_modified_);
  }
  record.Set("Setup", "FileSize", std::to_string(file_size_.load()));
  // A record claiming no range is of no use, so the pool writes one only when it has ranges to
  // list: after the first interval, or at a stop or failure. But an older record that claims
  // ranges must be gone for good before the partial file is emptied.
  if (older) ReplaceFileContentThrough(resume_file, RecordReplacementPath(resume_file), record.Text(), Durability::kSynced);
  pool_->Describe(record.Text(), older);
  // Bytes beyond the new size left by an earlier, longer partial file would end up in the file.
  OpenWriter(tmp, FileOpenMode::kTruncate);
}

void THttpDownload::OpenWriter(const std::string& path, FileOpenMode mode) {
  TBGFileStream::Options options;
  options.open_mode = mode;
  if (pool_ != nullptr) {
    options.sync.interval_ms = kResumeRecordIntervalMs;
    options.sync.before = [this] { NoteMissingRanges(); };
    options.sync.after = [this](bool data_on_disk) { RecordMissingRanges(data_on_disk); };
  }
  writer_ = std::make_unique<TBGFileStream>(
      path,
      [this](TBGFileStream&, int64_t count) {
        const int64_t written = written_bytes_ += count;
        if (OnWriteProgress) OnWriteProgress(*this, Elapsed(), written, file_size_.load());
      },
      options);
}

// Every range not yet accepted by the writer: the pool's and what the workers, also those being
// replaced, have still to deliver of theirs.
std::vector<TDownloadRange> THttpDownload::MissingRanges() {
  const std::lock_guard lock(lock_);
  std::vector<TDownloadRange> missing = pool_->Ranges();
  const auto add_rest = [&missing](const THttpWorker& worker) {
    const std::optional<THttpWorker::Assignment>& assigned = worker.Assigned();
    if (assigned && assigned->delivered <= assigned->range.Last) missing.push_back({assigned->delivered, assigned->range.Last});
  };
  for (const std::unique_ptr<THttpWorker>& worker : workers_) {
    if (worker != nullptr) add_rest(*worker);
  }
  for (const THttpWorker* worker : retiring_) add_rest(*worker);
  return missing;
}

// On the writer thread, before it brings the partial file to the disk.
void THttpDownload::NoteMissingRanges() { noted_missing_ = MissingRanges(); }

// On the writer thread: everything accepted before NoteMissingRanges is on the disk now (unless a
// write or the flush failed), so the record may claim all but the noted ranges.
void THttpDownload::RecordMissingRanges(bool data_on_disk) {
  if (data_on_disk && !noted_missing_.empty()) pool_->Record(noted_missing_);
  noted_missing_.clear();
}

void THttpDownload::Finish(int coding_bits) {
  if (finished_.exchange(true)) return;
  const std::string failure = FinishFile(coding_bits);
  if (pool_ != nullptr) {
    if (failure.empty()) {
      pool_->Close();
    } else {
      pool_->Discard();
    }
  }
  if (failure.empty()) {
    RaiseComplete();
  } else {
    // Without its record the partial file cannot be resumed.
    if (!kept_for_next_) RemoveIfPresent(PartialPath());
    Fail(failure);
    RaiseError();
  }
}

// A received file that a stop kept from its place (its check cut short, or its rename refused while
// the installed file is held open) stays with a record for the next download, which fetches only
// the last byte again (a record must list a range) and checks the file then: losing a large file
// for a stop in its last seconds would cost the player the whole transfer.
bool THttpDownload::KeepForNextDownload(const std::string& tmp) {
  if (pool_ == nullptr || file_size_.load() <= 0) return false;
  // The writer was closed without a flush: the record may claim only what is on the disk.
  PositionedFile file;
  if (!file.Open(tmp, FileOpenMode::kKeep, false) || !file.Flush()) return false;
  file.Close();
  pool_->AddRange(file_size_.load() - 1, file_size_.load() - 1);
  kept_for_next_ = pool_->Close();
  return kept_for_next_;
}

// What went wrong in turning the partial file into the file; empty when nothing did.
std::string THttpDownload::FinishFile(int coding_bits) {
  const std::string tmp = PartialPath();
  const std::string target = folder_ + FileName();
  if (writer_ == nullptr) return download_text::NothingWritten(tmp);
  // No flush to the disk: no resume record will list what the file holds.
  if (!writer_->Close(false)) return WriteFailureText();
  const StopQuery stopped = [this] { return StateIs(TState::kClosing); };
  std::string source = tmp;
  if (coding_bits != 0) {
    source = InflatingFilePath(target);
    // The body inflates to the size the owner expects; without an expectation, to a document's limit.
    const int64_t limit = expected_size_ > 0 ? expected_size_ : kInflateLimitWithoutExpectation;
    std::string error_text;
    const bool inflated = InflateFileInto(tmp, source, coding_bits, limit, stopped, error_text);
    RemoveIfPresent(tmp);
    if (!inflated) {
      RemoveIfPresent(source);
      return error_text.empty() ? download_text::Stopped() : error_text;
    }
  }
  if (check_) {
    const std::string refusal = check_(source, stopped);
    // A file that passed is moved into place and reported even when a stop came meanwhile: the
    // work is done, and the rename takes no time.
    if (!refusal.empty()) {
      if (stopped() && source == tmp && KeepForNextDownload(tmp)) return download_text::Stopped();
      RemoveIfPresent(source);
      if (stopped()) return download_text::Stopped();
      refused_.store(true);
      return refusal;
    }
  }
  if (!MoveFileIntoPlace(source, target, kRenameAttempts, kRenamePauseMs, stopped)) {
    if (stopped() && source == tmp && KeepForNextDownload(tmp)) return download_text::Stopped();
    RemoveIfPresent(source);
    return download_text::CannotRename(source, target);
  }
  std::string last_modified;
  {
    const std::lock_guard lock(names_mutex_);
    last_modified = last_modified_;
  }
  StampFileWithHttpDate(target, last_modified);
  return {};
}

}  // namespace corvane
