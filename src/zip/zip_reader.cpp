/*
 * Extracts and reads entries of an archive whose central directory ReadZipDirectory has parsed
 * into entries_. ExtractAll walks the entries in order, asks OnEntry about each one, and hands
 * wanted ones to ExtractEntry while folding written bytes into entry and archive percentages.
 * ExtractEntry and ReadEntry refuse names that EntryTargetOf rejects; all three entry calls refuse
 * folder, encrypted and unsupported entries before the data is touched. WriteFile finds the data
 * through the local header and streams it via CopyEntryData into a ReplacementFile, which is
 * committed only after a clean copy. The first failing entry of an extraction is kept for
 * FirstFailure.
 */
#include "zip/zip_reader.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

#include "platform/fs.h"
#include "platform/local_time.h"
#include "zip/replacement_file.h"
#include "zip/zip_directory.h"
#include "zip/zip_entry_data.h"
#include "zip/zip_format.h"

namespace corvane {
namespace {

using namespace zip_format;

// Long double keeps done * 100 from overflowing for sizes near the 64-bit limit. A total of 0 is
// caught by the first test. Example: 1 of 3 bytes gives 33.
int32_t PercentOf(uint64_t done, uint64_t total) {
  if (done >= total) return 100;
  return static_cast<int32_t>(static_cast<long double>(done) * 100 / static_cast<long double>(total));
}

// Clamps at the maximum, so declared sizes that sum past 64 bits still give a total, and
// percentages stay between 0 and 100.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max() : a + b;
}

// Passes a percentage on each time it grows.
class PercentReport {
public:
  explicit PercentReport(const std::function<void(int32_t)>& report) : report_(report) {}

  // Percentages only rise: an equal or smaller value is dropped, so each value is reported at most
  // once per run.
  void Update(uint64_t done, uint64_t total) {
    const int32_t percent = PercentOf(done, total);
    if (percent <= last_) return;
    last_ = percent;
    if (report_) report_(percent);
  }
  // Going back to -1 lets the next entry report 0 first.
  void Restart() { last_ = -1; }

private:
  // Holds a reference, so the callback must outlive this object, as the ZipReports passed to
  // ExtractAll does.
  const std::function<void(int32_t)>& report_;
  int32_t last_ = -1;
};

// folder + relative, with one separator between them; a trail byte of value "\" is no separator.
std::string JoinPath(std::string_view folder, const std::string& relative) {
  std::string path(folder);
  // No separator is added when FileNameOf finds nothing after the folder's last separator, or when
  // relative is empty. Example: "D:\out" and "a\b.txt" give "D:\out\a\b.txt".
  if (!path.empty() && !FileNameOf(path).empty() && !relative.empty()) path.push_back('\\');
  return path + relative;
}

// Why an entry's data cannot be read, when it cannot.
std::optional<ZipEntryResult> Unreadable(const ZipEntry& entry) {
  // Encryption is tested first, so an encrypted entry with an unknown method reports kEncrypted.
  if ((entry.flags & kFlagEncrypted) != 0) return ZipEntryResult::kEncrypted;
  if (entry.method != kMethodStored && entry.method != kMethodDeflated) return ZipEntryResult::kUnsupportedMethod;
  return std::nullopt;
}

// kFolder, kSkipped and kStopped are outcomes the caller chose or expects, so NoteFailure never
// records them.
bool IsFailure(ZipEntryResult result) {
  switch (result) {
    case ZipEntryResult::kExtracted:
    case ZipEntryResult::kFolder:
    case ZipEntryResult::kSkipped:
    case ZipEntryResult::kStopped:
      return false;
    case ZipEntryResult::kUnsafeName:
    case ZipEntryResult::kEncrypted:
    case ZipEntryResult::kUnsupportedMethod:
    case ZipEntryResult::kCorrupt:
    case ZipEntryResult::kTruncated:
    case ZipEntryResult::kChecksumMismatch:
    case ZipEntryResult::kDiskFull:
    case ZipEntryResult::kWriteFailed:
      return true;
  }
  // Reached only for a value outside the enum, which counts as a failure.
  return true;
}

// The entry's MS-DOS stamp (local time) as a file time; nothing for a stamp that names no day.
std::optional<uint64_t> FileTimeOfStamp(uint32_t dos_stamp) {
  using namespace std::chrono;
  // The MS-DOS layout puts years from 1980 in bits 25-31, the month in 21-24 and the day in 16-20,
  // with hours, minutes and two-second units below. day.ok() rejects month 0 or day 0, which a
  // zero stamp holds.
  const year_month_day day{year{1980 + static_cast<int>(dos_stamp >> 25)}, month{(dos_stamp >> 21) & 0x0F},
                           std::chrono::day{(dos_stamp >> 16) & 0x1F}};
  const uint32_t hours = (dos_stamp >> 11) & 0x1F;
  const uint32_t minutes = (dos_stamp >> 5) & 0x3F;
  const uint32_t seconds = (dos_stamp & 0x1F) * 2;
  if (!day.ok() || hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
  // The local date and time are counted as seconds since 1970 as though they were UTC, then
  // LocalFileTimeToFileTime shifts them by the local zone. A result of 0 counts as failure.
  const int64_t local_seconds = sys_days{day}.time_since_epoch().count() * int64_t{86400} + hours * 3600 + minutes * 60 + seconds;
  const uint64_t utc = LocalFileTimeToFileTime(FileTimeFromUnix(local_seconds));
  if (utc == 0) return std::nullopt;
  return utc;
}

// A write that failed for want of room: the file system cannot take the rest of the file.
bool OutOfRoom(const std::string& path, uint64_t remaining) {
  const std::optional<uint64_t> free_bytes = FreeDiskBytes(FolderOf(path));
  // A free space of unknown size yields false, so the caller reports kWriteFailed. At least one
  // byte is compared, so nothing left to write counts as disk full only on a completely full disk.
  return free_bytes && *free_bytes < std::max<uint64_t>(remaining, 1);
}

ZipEntryResult FromDataResult(EntryDataResult result) {
  switch (result) {
    case EntryDataResult::kOk:
      return ZipEntryResult::kExtracted;
    case EntryDataResult::kCorrupt:
      return ZipEntryResult::kCorrupt;
    case EntryDataResult::kTruncated:
      return ZipEntryResult::kTruncated;
    case EntryDataResult::kChecksumMismatch:
      return ZipEntryResult::kChecksumMismatch;
    case EntryDataResult::kWriteFailed:
      return ZipEntryResult::kWriteFailed;
  }
  return ZipEntryResult::kCorrupt;
}

}  // namespace

std::unique_ptr<ZipReader> ZipReader::Open(std::string_view archive_path) {
  std::unique_ptr<ZipFileSource> source = ZipFileSource::Open(archive_path);
  if (!source) return nullptr;
  return Open(std::move(source));
}

std::unique_ptr<ZipReader> ZipReader::Open(std::unique_ptr<ZipSource> source) {
  // The directory is read once here; every later call only indexes entries_.
  std::optional<std::vector<ZipEntry>> entries = ReadZipDirectory(*source);
  if (!entries) return nullptr;
  return std::unique_ptr<ZipReader>(new ZipReader(std::move(source), std::move(*entries)));
}

int32_t ZipReader::ExtractAll(std::string_view folder, ZipFolders folders, const ZipReports& reports) {
  uint64_t total = 0;
  // The total counts every entry, and done below also advances past skipped and failed ones, so
  // the archive percentage keeps moving.
  for (const ZipEntry& entry : entries_) total = SaturatingAdd(total, entry.uncompressed_size);
  PercentReport archive_percent(reports.OnArchiveProgress);
  PercentReport entry_percent(reports.OnEntryProgress);
  const int32_t count = static_cast<int32_t>(entries_.size());
  int32_t extracted = 0;
  uint64_t done = 0;
  for (int32_t position = 0; position < count; ++position) {
    // A stop is checked between entries as well as inside WriteFile's copy.
    if (reports.Stopped && reports.Stopped()) return extracted;
    const ZipEntry& entry = entries_[static_cast<size_t>(position)];
    // Without OnEntry every entry is extracted.
    const bool wanted = !reports.OnEntry || reports.OnEntry(EntryNameText(entry), position, count) == ZipEntryAnswer::kExtract;
    if (wanted) {
      entry_percent.Restart();
      // Archive progress adds the current entry's written bytes to done, the sizes of all earlier
      // entries.
      const auto progress = [&](uint64_t written) {
        entry_percent.Update(written, entry.uncompressed_size);
        archive_percent.Update(SaturatingAdd(done, written), total);
      };
      const ZipEntryResult result = ExtractEntry(static_cast<size_t>(position), folder, folders, progress, reports.Stopped);
      // A stop returns at once, without NoteFailure and without the final 100 percent.
      if (result == ZipEntryResult::kStopped) return extracted;
      if (result == ZipEntryResult::kExtracted) ++extracted;
      if (IsFailure(result)) NoteFailure(result, entry, folder, folders);
    }
    done = SaturatingAdd(done, entry.uncompressed_size);
    archive_percent.Update(done, total);
  }
  // Reports 100 even for a total of 0, since PercentOf treats done >= total as complete.
  archive_percent.Update(total, total);
  return extracted;
}

ZipEntryResult ZipReader::ExtractEntry(size_t index, std::string_view folder, ZipFolders folders,
                                       const std::function<void(uint64_t written)>& progress,
                                       const ZipStopQuery& stopped) {
  const ZipEntry& entry = entries_.at(index);
  const std::optional<EntryTarget> target = EntryTargetOf(entry, folders);
  if (!target) return ZipEntryResult::kUnsafeName;
  const std::string path = JoinPath(folder, target->relative_path);
  if (target->is_folder) {
    // Flattened folder entries create nothing.
    if (folders == ZipFolders::kRecreate && !CreateFolders(path)) return ZipEntryResult::kWriteFailed;
    return ZipEntryResult::kFolder;
  }
  // The name checks come first, so an encrypted entry with an unsafe name reports kUnsafeName.
  if (const std::optional<ZipEntryResult> refused = Unreadable(entry)) return *refused;
  return WriteFile(entry, path, progress, stopped);
}

ZipEntryResult ZipReader::ReadEntry(size_t index, const EntryDataSink& sink) {
  const ZipEntry& entry = entries_.at(index);
  // kFlatten only runs the name checks; no path is built from the result.
  const std::optional<EntryTarget> target = EntryTargetOf(entry, ZipFolders::kFlatten);
  if (!target) return ZipEntryResult::kUnsafeName;
  if (target->is_folder) return ZipEntryResult::kFolder;
  if (const std::optional<ZipEntryResult> refused = Unreadable(entry)) return *refused;
  const std::optional<uint64_t> data_start = DataStart(entry);
  if (!data_start) return ZipEntryResult::kCorrupt;
  // Only the sink sees the content; the progress callback does nothing.
  return FromDataResult(CopyEntryData(*source_, *data_start, entry, sink, [](uint64_t) {}));
}

ZipEntryResult ZipReader::ExtractEntryTo(size_t index, std::string_view file_path,
                                         const std::function<void(uint64_t written)>& progress,
                                         const ZipStopQuery& stopped) {
  const ZipEntry& entry = entries_.at(index);
  // No name check happens here: file_path alone decides where the content lands.
  if (IsFolderEntry(entry)) return ZipEntryResult::kFolder;
  if (const std::optional<ZipEntryResult> refused = Unreadable(entry)) return *refused;
  return WriteFile(entry, std::string(file_path), progress, stopped);
}

void ZipReader::NoteFailure(ZipEntryResult result, const ZipEntry& entry, std::string_view folder, ZipFolders folders) {
  // first_failure_ is never cleared, so across several ExtractAll calls it keeps the earliest
  // failure.
  if (first_failure_) return;
  std::string path;
  // An entry with an unsafe name leaves path empty.
  if (const std::optional<EntryTarget> target = EntryTargetOf(entry, folders)) path = JoinPath(folder, target->relative_path);
  first_failure_ = ZipFailure{result, EntryNameText(entry), entry.method, std::move(path)};
}

std::optional<uint64_t> ZipReader::DataStart(const ZipEntry& entry) {
  const uint64_t offset = entry.local_header_offset;
  // Both bounds are written as subtractions so they cannot overflow, and the whole fixed header
  // must lie within data_limit before it is read.
  if (offset > entry.data_limit || entry.data_limit - offset < kLocalHeaderSize) return std::nullopt;
  std::vector<uint8_t> header(kLocalHeaderSize);
  if (!source_->ReadAt(offset, header)) return std::nullopt;
  LittleEndianReader fields(header);
  const uint32_t signature = fields.U32();
  fields.Skip(22);  // versions, flags, method, stamp, CRC-32 and sizes: the directory's count
  const uint16_t name_size = fields.U16();
  const uint16_t extra_size = fields.U16();
  if (!fields.ok() || signature != kLocalHeaderSignature) return std::nullopt;
  // The name and extra lengths come from the local header, which may differ from the directory's,
  // and the data starts after both.
  const uint64_t start = offset + kLocalHeaderSize + name_size + extra_size;
  // The compressed bytes must end within data_limit.
  if (start > entry.data_limit || entry.compressed_size > entry.data_limit - start) return std::nullopt;
  return start;
}

ZipEntryResult ZipReader::WriteFile(const ZipEntry& entry, const std::string& path,
                                    const std::function<void(uint64_t written)>& progress,
                                    const ZipStopQuery& stopped) {
  const std::optional<uint64_t> data_start = DataStart(entry);
  if (!data_start) return ZipEntryResult::kCorrupt;
  const std::string parent = FolderOf(path);
  // Missing parents are made here, which also creates ExtractAll's target folder.
  if (!parent.empty() && !FolderExists(parent) && !CreateFolders(parent)) return ZipEntryResult::kWriteFailed;
  const std::unique_ptr<ReplacementFile> file = ReplacementFile::Create(path);
  // Failing to create the file counts as disk full only when free space is below the entry's whole
  // size.
  if (!file) return OutOfRoom(path, entry.uncompressed_size) ? ZipEntryResult::kDiskFull : ZipEntryResult::kWriteFailed;
  // Reporting 0 first lets the entry percentage start at 0 before any content arrives.
  if (progress) progress(0);
  bool was_stopped = false;
  const EntryDataResult result = CopyEntryData(
      *source_, *data_start, entry,
      [&](std::span<const uint8_t> piece) {
        // A large entry takes a while: a stop must not wait for its end.
        was_stopped = stopped && stopped();
        // A false return makes CopyEntryData stop, and was_stopped tells a stop apart from a
        // failed Append.
        return !was_stopped && file->Append(piece);
      },
      [&](uint64_t written) {
        if (progress) progress(written);
      });
  // The file is never committed on a stop.
  if (was_stopped) return ZipEntryResult::kStopped;
  // Only a kOk copy is committed. Corrupt, truncated or mismatched data leaves written true, so
  // the data result is returned below, while kWriteFailed goes to the disk-full test.
  const bool written = result == EntryDataResult::kOk ? file->Commit() : result != EntryDataResult::kWriteFailed;
  if (!written) {
    // Room still needed is the entry's size minus what the file holds. Example: for a 10 MB entry
    // with 4 MB appended and 1 MB free, 6 MB exceeds the free space, giving kDiskFull.
    return OutOfRoom(path, entry.uncompressed_size - file->Size()) ? ZipEntryResult::kDiskFull : ZipEntryResult::kWriteFailed;
  }
  // The file keeps the time it had when it was packed, as unzip does: a stamp from the moment of
  // unpacking would hide a change made in the next two seconds from the update's records.
  if (result == EntryDataResult::kOk) {
    // A stamp naming no valid day or time leaves the file's write time as it is.
    if (const std::optional<uint64_t> time = FileTimeOfStamp(entry.dos_stamp)) SetFileLastWriteTime(path, *time);
  }
  return FromDataResult(result);
}

}  // namespace corvane
