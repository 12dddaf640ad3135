#include "zip/zip_reader.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "platform/fs.h"
#include "zip/replacement_file.h"
#include "zip/zip_directory.h"
#include "zip/zip_entry_data.h"
#include "zip/zip_format.h"

namespace corvane {
namespace {

using namespace zip_format;

int32_t PercentOf(uint64_t done, uint64_t total) {
  if (done >= total) return 100;
  return static_cast<int32_t>(static_cast<long double>(done) * 100 / static_cast<long double>(total));
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max() : a + b;
}

// Passes a percentage on each time it grows.
class PercentReport {
public:
  explicit PercentReport(const std::function<void(int32_t)>& report) : report_(report) {}

  void Update(uint64_t done, uint64_t total) {
    const int32_t percent = PercentOf(done, total);
    if (percent <= last_) return;
    last_ = percent;
    if (report_) report_(percent);
  }
  void Restart() { last_ = -1; }

private:
  const std::function<void(int32_t)>& report_;
  int32_t last_ = -1;
};

// folder + relative, with one separator between them; a trail byte of value "\" is no separator.
std::string JoinPath(std::string_view folder, const std::string& relative) {
  std::string path(folder);
  if (!path.empty() && !FileNameOf(path).empty() && !relative.empty()) path.push_back('\\');
  return path + relative;
}

bool IsSupported(const ZipEntry& entry) {
  if ((entry.flags & kFlagEncrypted) != 0) return false;
  return entry.method == kMethodStored || entry.method == kMethodDeflated;
}

ZipEntryResult FromDataResult(EntryDataResult result) {
  switch (result) {
    case EntryDataResult::kOk:
      return ZipEntryResult::kExtracted;
    case EntryDataResult::kCorrupt:
      return ZipEntryResult::kCorrupt;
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
  std::optional<std::vector<ZipEntry>> entries = ReadZipDirectory(*source);
  if (!entries) return nullptr;
  return std::unique_ptr<ZipReader>(new ZipReader(std::move(source), std::move(*entries)));
}

int32_t ZipReader::ExtractAll(std::string_view folder, ZipFolders folders, const ZipReports& reports) {
  uint64_t total = 0;
  for (const ZipEntry& entry : entries_) total = SaturatingAdd(total, entry.uncompressed_size);
  PercentReport archive_percent(reports.OnArchiveProgress);
  PercentReport entry_percent(reports.OnEntryProgress);
  const int32_t count = static_cast<int32_t>(entries_.size());
  int32_t extracted = 0;
  uint64_t done = 0;
  for (int32_t position = 0; position < count; ++position) {
    const ZipEntry& entry = entries_[static_cast<size_t>(position)];
    const bool wanted = !reports.OnEntry || reports.OnEntry(EntryNameText(entry), position, count) == ZipEntryAnswer::kExtract;
    if (wanted) {
      entry_percent.Restart();
      const auto progress = [&](uint64_t written) {
        entry_percent.Update(written, entry.uncompressed_size);
        archive_percent.Update(SaturatingAdd(done, written), total);
      };
      if (ExtractEntry(static_cast<size_t>(position), folder, folders, progress) == ZipEntryResult::kExtracted) {
        ++extracted;
      }
    }
    done = SaturatingAdd(done, entry.uncompressed_size);
    archive_percent.Update(done, total);
  }
  archive_percent.Update(total, total);
  return extracted;
}

ZipEntryResult ZipReader::ExtractEntry(size_t index, std::string_view folder, ZipFolders folders,
                                       const std::function<void(uint64_t written)>& progress) {
  const ZipEntry& entry = entries_.at(index);
  const std::optional<EntryTarget> target = EntryTargetOf(entry, folders);
  if (!target) return ZipEntryResult::kUnsafeName;
  const std::string path = JoinPath(folder, target->relative_path);
  if (target->is_folder) {
    if (folders == ZipFolders::kRecreate && !CreateFolders(path)) return ZipEntryResult::kWriteFailed;
    return ZipEntryResult::kFolder;
  }
  if (!IsSupported(entry)) return ZipEntryResult::kUnsupported;
  return WriteFile(entry, path, progress);
}

ZipEntryResult ZipReader::ReadEntry(size_t index, const EntryDataSink& sink) {
  const ZipEntry& entry = entries_.at(index);
  const std::optional<EntryTarget> target = EntryTargetOf(entry, ZipFolders::kFlatten);
  if (!target) return ZipEntryResult::kUnsafeName;
  if (target->is_folder) return ZipEntryResult::kFolder;
  if (!IsSupported(entry)) return ZipEntryResult::kUnsupported;
  const std::optional<uint64_t> data_start = DataStart(entry);
  if (!data_start) return ZipEntryResult::kCorrupt;
  return FromDataResult(CopyEntryData(*source_, *data_start, entry, sink, [](uint64_t) {}));
}

ZipEntryResult ZipReader::ExtractEntryTo(size_t index, std::string_view file_path) {
  const ZipEntry& entry = entries_.at(index);
  const std::optional<EntryTarget> target = EntryTargetOf(entry, ZipFolders::kFlatten);
  if (!target) return ZipEntryResult::kUnsafeName;
  if (target->is_folder) return ZipEntryResult::kFolder;
  if (!IsSupported(entry)) return ZipEntryResult::kUnsupported;
  return WriteFile(entry, std::string(file_path), {});
}

std::optional<uint64_t> ZipReader::DataStart(const ZipEntry& entry) {
  const uint64_t offset = entry.local_header_offset;
  if (offset > entry.data_limit || entry.data_limit - offset < kLocalHeaderSize) return std::nullopt;
  std::vector<uint8_t> header(kLocalHeaderSize);
  if (!source_->ReadAt(offset, header)) return std::nullopt;
  LittleEndianReader fields(header);
  const uint32_t signature = fields.U32();
  fields.Skip(22);  // versions, flags, method, stamp, CRC-32 and sizes: the directory's count
  const uint16_t name_size = fields.U16();
  const uint16_t extra_size = fields.U16();
  if (!fields.ok() || signature != kLocalHeaderSignature) return std::nullopt;
  const uint64_t start = offset + kLocalHeaderSize + name_size + extra_size;
  if (start > entry.data_limit || entry.compressed_size > entry.data_limit - start) return std::nullopt;
  return start;
}

ZipEntryResult ZipReader::WriteFile(const ZipEntry& entry, const std::string& path,
                                    const std::function<void(uint64_t written)>& progress) {
  const std::optional<uint64_t> data_start = DataStart(entry);
  if (!data_start) return ZipEntryResult::kCorrupt;
  const std::string parent = FolderOf(path);
  if (!parent.empty() && !FolderExists(parent) && !CreateFolders(parent)) return ZipEntryResult::kWriteFailed;
  const std::unique_ptr<ReplacementFile> file = ReplacementFile::Create(path);
  if (!file) return ZipEntryResult::kWriteFailed;
  if (progress) progress(0);
  const EntryDataResult result = CopyEntryData(
      *source_, *data_start, entry, [&](std::span<const uint8_t> piece) { return file->Append(piece); },
      [&](uint64_t written) {
        if (progress) progress(written);
      });
  if (result != EntryDataResult::kOk) return FromDataResult(result);
  return file->Commit() ? ZipEntryResult::kExtracted : ZipEntryResult::kWriteFailed;
}

}  // namespace corvane
