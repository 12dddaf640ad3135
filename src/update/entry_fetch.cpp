// Fetching one manifest entry: download, unpack, verify.
#include <algorithm>

#include "net/http/download_files.h"
#include "net/http/download_texts.h"
#include "net/http/http_download.h"
#include "base/text_helpers.h"
#include "manifest/md5_text.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "ui/message.h"
#include "update/entry_download.h"
#include "update/unpack_failure_text.h"
#include "manifest/update_addresses.h"
#include "update/update_texts.h"
#include "update/update_thread.h"
#include "zip/zip_reader.h"

namespace corvane {
namespace {

// Libraries that the running client shell holds open.
constexpr std::string_view kShellLibraries[] = {"ZeriVureri.dll", "ZeriVureriShell.dll"};
constexpr std::string_view kShellProgram = "ZeriVureriShell.exe";

// The name the entry is published under: with ".zip" when it comes zipped.
std::string RemoteName(const TLocalFileInfo& entry) { return entry.FileName + (entry.IsZip ? ".zip" : ""); }

std::string Slashed(std::string_view url) { return ReplaceAll(url, "\\", "/"); }

// The downloader's own account, after the run's words; a full disk named as such. A download
// refused on its first answer has no file name of its own yet: the address gives it.
std::string DownloadFailureText(const THttpDownload& download, const std::string& url, int64_t size) {
  const std::string name = download.FileName();
  const std::string file = download.Folder() + (name.empty() ? FileNameFromUrl(url) : name);
  const std::optional<uint64_t> free_bytes = FreeDiskBytes(download.Folder());
  const int64_t missing = std::max<int64_t>(size - download.WrittenBytes(), 1);
  if (free_bytes && *free_bytes < static_cast<uint64_t>(missing)) return update_text::DiskFull(file);
  return update_text::DownloadFailed(file, download.ErrorText());
}

// A digest cut short by a stop is empty and matches nothing.
bool HasDigest(const std::string& path, const std::string& hash, const StopQuery& stopped) {
  const std::string digest = FileMd5Text(path, stopped);
  return !digest.empty() && digest == hash;
}

// What a downloaded entry must be before it takes an installed file's place: the manifest's size
// and digest. Zipped, the size is the archive's and the digest the unpacked file's (checked then).
DownloadCheck EntryCheck(const TLocalFileInfo& entry) {
  return [entry](const std::string& path, const StopQuery& stopped) -> std::string {
    const bool sized = FileLength(path) == entry.Stamp;
    if (entry.IsZip) return sized ? std::string() : update_text::UnpackSizeWrongLog(entry.FileName);
    if (sized && HasDigest(path, entry.FileHash, stopped)) return {};
    return update_text::DigestWrongLog(entry.FileName);
  };
}

bool IsShellLibrary(std::string_view file) {
  for (const std::string_view library : kShellLibraries) {
    if (file == library) return true;
  }
  return false;
}

}  // namespace

std::string TUpdateThread::EntryLocalPath(const TLocalFileInfo& entry) const {
  return check_.LauncherFolder() + RemoteName(entry);
}

// Folders made once per run: a large installation has many files per folder.
void TUpdateThread::MakeFolder(const std::string& folder) {
  if (made_folders_.insert(folder).second) CreateFolders(folder);
}

std::unique_ptr<TUpdateThread::EntryDownload> TUpdateThread::StartEntryDownload(const TLocalFileInfo& entry, size_t index,
                                                                                int32_t i, int32_t n,
                                                                                OrderedLog::Group group) {
  auto d = std::make_unique<EntryDownload>();
  d->index = index;
  d->sequence = next_sequence_++;
  d->size = entry.Stamp;
  d->connections = EntryConnectionCost(entry.Stamp);
  d->url = EntryAddress(base_url_, entry.FileName, entry.IsZip);
  d->local = EntryLocalPath(entry);
  d->group = group;
  PostStatus(update_text::Downloading(RemoteName(entry), i, n));
  MakeFolder(FolderOf(d->local));
  // What a crash or a failure left: only a partial download with its record is of use.
  if (!NothingLeftIn(FolderOf(d->local))) RemoveStaleDownloadFiles(d->local);
  d->download = std::make_unique<THttpDownload>(ConnectionsFor(entry.Stamp));
  THttpDownload& download = *d->download;
  EntryDownload* const self = d.get();
  download.OnComplete = [this, self](THttpDownload&) {
    self->state.store(2);
    download_ended_.Set();
  };
  download.OnError = [this, self](THttpDownload& sender) {
    if (sender.Refused()) {
      // The received file is not the listed one: logged as a file that fails its digest is.
      LogEntryLine(self->group, sender.ErrorText());
    } else {
      // As it comes: the status line and the log say what went wrong before the run goes on.
      const std::string text = DownloadFailureText(sender, self->url, self->size);
      LogEntryLine(self->group, text);
      PostStatus(text);
    }
    self->state.store(1);
    download_ended_.Set();
  };
  download.OnReceiveProgress = [this, self](THttpDownload&, uint32_t, int64_t bytes, int64_t) {
    const int64_t added = bytes - self->received.exchange(bytes);
    const int64_t moving = in_flight_bytes_ += added;
    const int64_t pass_bytes = pass_bytes_ += added;
    PostTotalProgress(DoneBytes() + moving, check_.AllBytes());
    PostSpeed(Low32Param(pass_bytes), SystemTickClock().Now() - pass_start_.load());
  };
  download.OnWriteProgress = [this, self](THttpDownload&, uint32_t, int64_t bytes, int64_t file_size) {
    if (item_owner_.load() == self->sequence) PostItemProgress(bytes, file_size);
  };
  download.SetAddresses(mirror_addresses_);
  download.KeepConnections(connections_);
  download.SkipProbe();
  download.CheckBeforeMove(EntryCheck(entry));
  PostTotalProgress(DoneBytes() + in_flight_bytes_.load(), check_.AllBytes());
  PostSpeed(0, 0);
  // Before the start: the download may fail before Start returns, and its lines come after this one.
  LogEntryLine(group, update_text::DownloadLog(Slashed(d->url)));
  download.Start(d->url, FolderOf(d->local), d->size);
  return d;
}

// Ends the download (its threads are joined: no event of it comes later); true when it completed.
bool TUpdateThread::EndEntryDownload(EntryDownload& d) {
  d.download.reset();
  const int64_t moving = in_flight_bytes_ -= d.received.load();
  if (d.state.load() != 2) {
    MayLeaveSomethingIn(FolderOf(d.local));
    // What it received counts no more: a file refused by its check is not in place.
    PostTotalProgress(DoneBytes() + moving, check_.AllBytes());
    return false;
  }
  finishing_bytes_ += d.size;
  files_fetched_.fetch_add(1);
  bytes_fetched_.fetch_add(d.size);
  return true;
}

void TUpdateThread::PostFinishStatus(const std::string& text) {
  if (!downloading_.load()) PostStatus(text);
}

void TUpdateThread::PostFinishProgress(uint32_t position, uint32_t maximum) {
  if (!downloading_.load()) PostItemProgress(position, maximum);
}

bool TUpdateThread::FinishEntry(const TLocalFileInfo& entry, OrderedLog::Group group) {
  const std::string& file = entry.FileName;
  const int64_t size = entry.Stamp;
  const std::string remote = RemoteName(entry);
  const std::string local = check_.LauncherFolder() + remote;
  // After a stop the entries still waiting are left for the next run, without their archives.
  if (StopRequested()) {
    if (entry.IsZip && file != kSkinLibrary) RemoveFile(local);
    return false;
  }
  bool ok = true;
  if (entry.IsZip) {
    if (file == kSkinLibrary) return true;
    if (IsShellLibrary(file)) KillProcessesByName(check_.LauncherFolder(), kShellProgram);
    ok = UnpackVerified(entry, local, group);
    RemoveFile(local);
    if (StopRequested()) return false;
  }
  PostFinishStatus(update_text::Verifying(remote));
  // Its digest was checked before it was moved into place.
  if (ok && !check_.RecordVerifiedFile(file, entry.FileHash)) {
    LogEntryLine(group, update_text::DigestWrongLog(file));
    ok = false;
  }
  if (ok) check_.AddValidBytes(size);
  return ok;
}

// Unpacks the entry's archive beside it and moves the file into place only when it has the
// manifest's digest: a damaged or foreign archive leaves the installed file as it was.
bool TUpdateThread::UnpackVerified(const TLocalFileInfo& entry, const std::string& archive, OrderedLog::Group group) {
  const std::string& file = entry.FileName;
  const std::string unpacked = InflatingFilePath(archive);
  const std::string target = FolderOf(archive) + FileNameOf(file);
  int64_t archive_size = -1;
  std::string failure;
  const int32_t extracted = UnpackEntry(archive, unpacked, FileNameOf(file), archive_size, failure);
  const StopQuery stopped = [this] { return StopRequested(); };
  const bool ok = [&] {
    // Cut short by a stop, the entry waits for the next run.
    if (stopped()) return false;
    if (extracted == 0) {
      LogEntryLine(group, update_text::UnpackFailedLog(file));
      LogEntryLine(group, failure);
      PostStatus(update_text::UnpackFailedLog(file) + " " + failure);
      return false;
    }
    if (archive_size != entry.Stamp) {
      LogEntryLine(group, update_text::UnpackSizeWrongLog(file));
      return false;
    }
    if (!HasDigest(unpacked, entry.FileHash, stopped)) {
      if (!stopped()) {
        PostFinishStatus(update_text::Verifying(RemoteName(entry)));
        LogEntryLine(group, update_text::DigestWrongLog(file));
      }
      return false;
    }
    if (!MoveFileIntoPlace(unpacked, target, THttpDownload::kRenameAttempts, THttpDownload::kRenamePauseMs, stopped)) {
      if (!stopped()) {
        LogEntryLine(group, update_text::UnpackFailedLog(file));
        LogEntryLine(group, download_text::CannotRename(unpacked, target));
      }
      return false;
    }
    return true;
  }();
  RemoveIfPresent(unpacked);
  return ok;
}

// Extracts the archive of file (its name, without folders) into target. Only the file itself may
// come out: an archive holding anything else is refused before a byte is written.
int32_t TUpdateThread::UnpackEntry(const std::string& archive, const std::string& target, const std::string& file_name,
                                   int64_t& archive_size, std::string& failure) {
  std::unique_ptr<ZipReader> reader = ZipReader::Open(archive);
  if (reader == nullptr) {
    failure = UnpackFailureText(nullptr);
    return 0;
  }
  archive_size = static_cast<int64_t>(reader->ArchiveSize());
  const std::vector<ZipEntry>& entries = reader->Entries();
  for (const ZipEntry& entry : entries) {
    if (!IsFolderEntry(entry) && !EntryNameIs(entry, file_name)) {
      failure = ForeignEntryText(EntryNameText(entry));
      return 0;
    }
  }
  const auto count = static_cast<int32_t>(entries.size());
  int32_t extracted = 0;
  for (int32_t position = 0; position < count && !StopRequested(); ++position) {
    const ZipEntry& entry = entries[static_cast<size_t>(position)];
    if (IsFolderEntry(entry)) continue;
    PostFinishStatus(update_text::Unpacking(FileNameOf(EntryNameText(entry)), position, count));
    int32_t shown = -1;
    const auto progress = [&](uint64_t written) {
      const uint64_t size = entry.uncompressed_size;
      const auto percent = static_cast<int32_t>(size == 0 || written >= size ? 100 : written * 100 / size);
      if (percent <= shown) return;
      shown = percent;
      PostFinishProgress(static_cast<uint32_t>(percent), 100);
    };
    const ZipEntryResult result =
        reader->ExtractEntryTo(static_cast<size_t>(position), target, progress, [this] { return StopRequested(); });
    if (result == ZipEntryResult::kStopped) break;
    if (result == ZipEntryResult::kExtracted) {
      ++extracted;
    } else if (failure.empty()) {
      failure = EntryFailureText({result, EntryNameText(entry), entry.method, target});
    }
  }
  if (extracted == 0 && failure.empty()) failure = UnpackFailureText(reader.get());
  return extracted;
}

// Downloads url into folder and polls the download until it ends or a stop is requested.
TUpdateThread::DownloadEnd TUpdateThread::DownloadFile(const std::string& url, const std::string& folder, int64_t size,
                                                       uint8_t connections, ProgressBase base,
                                                       const std::string& start_log_line, OrderedLog::Group group,
                                                       DownloadCheck check) {
  {
    THttpDownload download(connections);
    download.OnComplete = [this](THttpDownload&) {
      download_state_.store(2);
      download_ended_.Set();
    };
    download.OnError = [this, group, size, &url](THttpDownload& sender) {
      if (sender.Refused()) {
        // The caller tells what was wrong with the file.
        download_state_.store(3);
        download_ended_.Set();
        return;
      }
      // As it comes: the status line and the log say what went wrong before the run goes on.
      const std::string text = DownloadFailureText(sender, url, size);
      LogEntryLine(group, text);
      PostStatus(text);
      download_state_.store(1);
      download_ended_.Set();
    };
    download.OnReceiveProgress = [this, base](THttpDownload&, uint32_t elapsed_ms, int64_t bytes, int64_t) {
      PostTotalProgress(base.valid + bytes, base.all);
      PostSpeed(Low32Param(bytes), elapsed_ms);
    };
    download.OnWriteProgress = [this](THttpDownload&, uint32_t, int64_t bytes, int64_t file_size) {
      PostItemProgress(bytes, file_size);
    };
    download.SetAddresses(mirror_addresses_);
    download.KeepConnections(connections_);
    download.CheckBeforeMove(std::move(check));
    PostTotalProgress(base.valid, base.all);
    PostSpeed(0, 0);
    // Cleared before the start: a small file may complete before Start returns.
    download_state_.store(0);
    download_ended_.Reset();
    if (!start_log_line.empty()) LogEntryLine(group, start_log_line);
    download.Start(url, folder, size);
    while (download_state_.load() == 0 && !StopRequested()) {
      download.CheckTimeouts();
      download_ended_.Wait(kDownloadPollMs);
    }
  }
  const uint8_t state = download_state_.load();
  if (state == 3) return DownloadEnd::kRefused;
  if (state != 2) return DownloadEnd::kFailed;
  files_fetched_.fetch_add(1);
  bytes_fetched_.fetch_add(size);
  return DownloadEnd::kCompleted;
}

}  // namespace corvane
