#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A byte range of a file, both ends inclusive.
struct TDownloadRange {
  int64_t First = 0;
  int64_t Last = 0;

  int64_t Size() const { return Last - First + 1; }
  bool operator==(const TDownloadRange&) const = default;
};

// The byte ranges of one download still to be fetched. Workers take ranges out one at a time and
// put back what they failed to finish; when the pool closes it records the missing ranges in the
// download's resume file (an INI file, "<name>.!dl"), or deletes that file when nothing is missing.
// Thread-safe.
class TDownLoadChunk {
public:
  // Splitting stops before a piece would be smaller than this.
  static constexpr int64_t kSmallestHalf = 262144;
  // "Chunk" + three hexadecimal digits names at most this many entries.
  static constexpr int kMaxResumeEntries = 0x1000;

  TDownLoadChunk() = default;
  // Close.
  ~TDownLoadChunk();
  TDownLoadChunk(const TDownLoadChunk&) = delete;
  TDownLoadChunk& operator=(const TDownLoadChunk&) = delete;

  void AddRange(int64_t first, int64_t last);
  // The last range of the list, which after a split is the lowest; none when the pool is empty.
  std::optional<TDownloadRange> TakeRange();
  // Removes exactly that range when the pool holds it; false (nothing changed) otherwise.
  bool TakeExactly(const TDownloadRange& range);
  // Halves every range, pass after pass, until there are at least minimum_count of them or a
  // half would fall below kSmallestHalf; a completed split leaves the lowest range last.
  void Split(int minimum_count);

  // The whole file as one range, split; the missing ranges will be recorded in resume_file.
  void StartFresh(const std::string& resume_file, int minimum_count, int64_t file_size);
  // The ranges recorded in resume_file, split. Entries that are malformed, lie outside the file
  // or overlap an earlier one are skipped, so the pool never claims a byte twice.
  void StartFromFile(const std::string& resume_file, int minimum_count, int64_t file_size);
  // For a pool started by StartFresh: the resume file's text before its ranges (its "Setup"
  // section), and whether a resume file is on the disk. Without one nothing is written until
  // there are missing ranges to record, and nothing deleted when none remain: most files arrive
  // in a moment and need no record at all.
  void Describe(std::string head, bool on_disk);
  // The range that a pool started like StartFromFile (resume_file not empty and listing ranges) or
  // else like StartFresh would hand out first. Reads the file only; records nothing.
  static std::optional<TDownloadRange> FirstRangeOf(const std::string& resume_file, int minimum_count, int64_t file_size);
  // Forgets every range.
  void Clear();
  // The total size of the ranges read by StartFromFile.
  int64_t Remaining() const;
  std::vector<TDownloadRange> Ranges() const;

  // While the download goes on: records missing (ranges of the file whose bytes are not all on
  // the disk) in the resume file, which then claims the rest of the file as present. Nothing
  // when recording has stopped or the list is too long for the file.
  void Record(const std::vector<TDownloadRange>& missing);
  // Records the missing ranges in the resume file (deleting the file when there are none) and
  // stops recording; later calls and changes leave the file alone. True when a record that
  // lists missing ranges remains.
  bool Close();
  // Deletes the resume file and stops recording: for a partial file that cannot be trusted.
  void Discard();
  // Stops recording after a failed write: the last record made by Record stays, since it claims
  // only data that reached the disk before; without one the resume file is deleted. True when a
  // record remains.
  bool Abandon();

private:
  void Load(const std::string& resume_file, int64_t file_size);
  bool SaveRanges(const std::vector<TDownloadRange>& ranges);
  void RemoveRecord();

  mutable std::mutex mutex_;
  std::vector<TDownloadRange> ranges_;
  int64_t remaining_ = 0;
  std::string resume_file_;  // empty: nothing is recorded
  bool recorded_ = false;    // Record has written the resume file
  std::string head_;         // empty: the resume file's own text comes before the ranges
  bool on_disk_ = true;      // a resume file may be on the disk
};

// The ranges that the "Chunks" section of a resume file's text lists, in its order: entries are
// read from "Chunk000" on up to the first missing or empty one; those that are malformed, lie
// outside a file of file_size bytes or overlap an earlier one are skipped.
std::vector<TDownloadRange> ResumeRangesFromText(std::string_view text, int64_t file_size);

// Where a connection with nothing left to start takes over the upper part of a range in flight,
// from is the first byte its owner has not yet passed on and last the range's last byte. The owner
// passes bytes on in blocks of more than step bytes each; the point lies a whole number of steps
// above from, as close to the middle of the rest as that allows, so that the owner stops at the end
// of one of its blocks and wastes almost nothing. None when the owner would keep less than one
// step or the upper part would be smaller than kSmallestHalf.
std::optional<int64_t> TakeOverPoint(int64_t from, int64_t last, int64_t step);

// Reads the decimal "FileSize" of the resume file's "Setup" section; -1 when it has none.
int64_t ResumeFileSize(const std::string& resume_file);

}  // namespace corvane
