#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zip/zip_entry.h"
#include "zip/zip_entry_data.h"
#include "zip/zip_entry_name.h"
#include "zip/zip_source.h"

namespace corvane {

enum class ZipEntryAnswer { kExtract, kSkip };

// What became of one entry.
enum class ZipEntryResult {
  kExtracted,
  kFolder,            // a folder entry: created (recreating folders) or passed over; never counted
  kSkipped,           // the caller answered skip
  kUnsafeName,         // would land outside the target folder, or cannot be named there
  kEncrypted,
  kUnsupportedMethod,  // a compression method other than stored and deflated
  kCorrupt,            // damaged headers, ranges or compressed data
  kTruncated,          // the entry's data ends early
  kChecksumMismatch,   // the content does not match its CRC-32
  kDiskFull,           // the file system has no room left for the file
  kWriteFailed,        // the file could not be written or put in place
  kStopped,            // the caller asked to stop while it was written; nothing of it was kept
};

// Asked between blocks of an entry's content: true ends the extraction there.
using ZipStopQuery = std::function<bool()>;

// The first entry that an extraction could not deliver, and why.
struct ZipFailure {
  ZipEntryResult result = ZipEntryResult::kCorrupt;
  std::string entry_name;  // program text, folders as stored
  uint16_t method = 0;     // the entry's compression method
  std::string path;        // where it was to be written; empty before a target was known
};

// The extraction's reports. Any of them may be empty.
struct ZipReports {
  // Before each entry: its name (program text, folders as stored), its position counted from 0
  // and the number of entries. The answer decides whether it is extracted.
  std::function<ZipEntryAnswer(const std::string& name, int32_t position, int32_t count)> OnEntry;
  // Percentage done of the current entry, each time it grows (0 first, 100 when complete).
  std::function<void(int32_t percent)> OnEntryProgress;
  // Percentage done of the whole archive, each time it grows, by content bytes.
  std::function<void(int32_t percent)> OnArchiveProgress;
  // A stop ends the extraction within a block, dropping the entry being written.
  ZipStopQuery Stopped;
};

// Reads a ZIP archive: stored and deflated entries, ZIP64, names in UTF-8 or code page 936.
// Every file is written under a temporary name and renamed over the old one only after its
// size and CRC-32 have been checked, so a damaged entry never replaces a good file.
// The archive stays open while the reader lives.
class ZipReader {
public:
  // Nothing when the file is missing or is not an archive whose directory can be read.
  static std::unique_ptr<ZipReader> Open(std::string_view archive_path);
  static std::unique_ptr<ZipReader> Open(std::unique_ptr<ZipSource> source);

  uint64_t ArchiveSize() const { return source_->Size(); }
  const std::vector<ZipEntry>& Entries() const { return entries_; }

  // Extracts every entry into folder (a program path; created when missing), replacing
  // existing files without asking. Returns the number of files extracted; FirstFailure tells
  // what went wrong with the first entry that failed.
  int32_t ExtractAll(std::string_view folder, ZipFolders folders, const ZipReports& reports);
  const std::optional<ZipFailure>& FirstFailure() const { return first_failure_; }

  // Extracts one entry; progress is told the content bytes written so far.
  ZipEntryResult ExtractEntry(size_t index, std::string_view folder, ZipFolders folders,
                              const std::function<void(uint64_t written)>& progress, const ZipStopQuery& stopped = {});

  // Passes a file entry's content, checked against its size and CRC-32, to the sink; nothing of
  // a failed entry may be kept. kFolder for a folder entry.
  ZipEntryResult ReadEntry(size_t index, const EntryDataSink& sink);

  // Extracts a file entry to file_path whatever its stored name says: the caller has chosen the
  // entry by its name. A folder entry writes nothing.
  ZipEntryResult ExtractEntryTo(size_t index, std::string_view file_path,
                                const std::function<void(uint64_t written)>& progress = {},
                                const ZipStopQuery& stopped = {});

private:
  ZipReader(std::unique_ptr<ZipSource> source, std::vector<ZipEntry> entries)
      : source_(std::move(source)), entries_(std::move(entries)) {}

  std::optional<uint64_t> DataStart(const ZipEntry& entry);
  ZipEntryResult WriteFile(const ZipEntry& entry, const std::string& path,
                           const std::function<void(uint64_t written)>& progress, const ZipStopQuery& stopped);
  void NoteFailure(ZipEntryResult result, const ZipEntry& entry, std::string_view folder, ZipFolders folders);

  std::unique_ptr<ZipSource> source_;
  std::vector<ZipEntry> entries_;
  std::optional<ZipFailure> first_failure_;
};

}  // namespace corvane
