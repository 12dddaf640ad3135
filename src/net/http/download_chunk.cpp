#include "net/http/download_chunk.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "net/http/download_files.h"
#include "base/text_helpers.h"
#include "platform/file_io.h"
#include "platform/fs.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"

namespace corvane {
namespace {

constexpr const char* kChunksSection = "Chunks";
// A resume file is a few lines; anything much larger is not ours.
constexpr size_t kResumeFileLimit = 1024 * 1024;

std::string ChunkKey(int index) {
  char key[16];
  std::snprintf(key, sizeof key, "Chunk%03X", static_cast<unsigned>(index));
  return key;
}

// A non-negative decimal that fits 63 bits; none for anything else.
std::optional<int64_t> OffsetValue(std::string_view text) {
  text = TrimBlanks(text);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// One "first-last" entry; none when it is malformed or does not lie inside the file.
std::optional<TDownloadRange> ParseEntry(std::string value, int64_t file_size) {
  const std::optional<int64_t> first = OffsetValue(CutAtAny(value, "- "));
  if (!first) return std::nullopt;
  const int64_t last = OffsetValue(value).value_or(0);
  if (last < *first || last >= file_size) return std::nullopt;
  return TDownloadRange{*first, last};
}

// Keeps the ranges in their order, minus any that overlaps one kept before it.
std::vector<TDownloadRange> WithoutOverlaps(const std::vector<TDownloadRange>& ranges) {
  std::vector<TDownloadRange> kept;
  for (const TDownloadRange& range : ranges) {
    const bool overlaps = std::any_of(kept.begin(), kept.end(), [&](const TDownloadRange& other) {
      return range.First <= other.Last && other.First <= range.Last;
    });
    if (!overlaps) kept.push_back(range);
  }
  return kept;
}

}  // namespace

TDownLoadChunk::~TDownLoadChunk() { Close(); }

void TDownLoadChunk::AddRange(int64_t first, int64_t last) {
  const std::lock_guard lock(mutex_);
  ranges_.push_back({first, last});
}

std::optional<TDownloadRange> TDownLoadChunk::TakeRange() {
  const std::lock_guard lock(mutex_);
  if (ranges_.empty()) return std::nullopt;
  const TDownloadRange range = ranges_.back();
  ranges_.pop_back();
  return range;
}

bool TDownLoadChunk::TakeExactly(const TDownloadRange& range) {
  const std::lock_guard lock(mutex_);
  const auto found = std::find(ranges_.begin(), ranges_.end(), range);
  if (found == ranges_.end()) return false;
  ranges_.erase(found);
  return true;
}

void TDownLoadChunk::Split(int minimum_count) {
  const std::lock_guard lock(mutex_);
  while (!ranges_.empty() && ranges_.size() < static_cast<size_t>(std::max(minimum_count, 0))) {
    const size_t count = ranges_.size();
    for (size_t i = 0; i < count; ++i) {
      const TDownloadRange range = ranges_[i];
      const int64_t half = range.Size() / 2;
      // Pieces that small are not worth a request of their own; the list stays as it is.
      if (half < kSmallestHalf) return;
      ranges_[i] = {range.First + half + 1, range.Last};
      ranges_.push_back({range.First, range.First + half});
    }
  }
  std::sort(ranges_.begin(), ranges_.end(), [](const TDownloadRange& a, const TDownloadRange& b) { return a.First > b.First; });
}

void TDownLoadChunk::StartFresh(const std::string& resume_file, int minimum_count, int64_t file_size) {
  {
    const std::lock_guard lock(mutex_);
    resume_file_ = resume_file;
  }
  if (file_size > 0) AddRange(0, file_size - 1);
  Split(minimum_count);
}

void TDownLoadChunk::StartFromFile(const std::string& resume_file, int minimum_count, int64_t file_size) {
  Load(resume_file, file_size);
  Split(minimum_count);
}

void TDownLoadChunk::Load(const std::string& resume_file, int64_t file_size) {
  const std::vector<TDownloadRange> loaded =
      ResumeRangesFromText(ReadWholeFile(resume_file, kResumeFileLimit).value_or(""), file_size);
  const std::lock_guard lock(mutex_);
  resume_file_ = resume_file;
  // It claims only what reached the disk before it was written.
  recorded_ = !loaded.empty();
  for (const TDownloadRange& range : loaded) {
    remaining_ += range.Size();
    ranges_.push_back(range);
  }
}

std::optional<TDownloadRange> TDownLoadChunk::FirstRangeOf(const std::string& resume_file, int minimum_count,
                                                           int64_t file_size) {
  TDownLoadChunk plan;
  if (!resume_file.empty()) {
    plan.Load(resume_file, file_size);
    // A plan: its destruction must not touch the record.
    plan.resume_file_.clear();
  }
  if (plan.ranges_.empty() && file_size > 0) plan.AddRange(0, file_size - 1);
  plan.Split(minimum_count);
  return plan.TakeRange();
}

void TDownLoadChunk::Clear() {
  const std::lock_guard lock(mutex_);
  ranges_.clear();
  remaining_ = 0;
}

int64_t TDownLoadChunk::Remaining() const {
  const std::lock_guard lock(mutex_);
  return remaining_;
}

std::vector<TDownloadRange> TDownLoadChunk::Ranges() const {
  const std::lock_guard lock(mutex_);
  return ranges_;
}

void TDownLoadChunk::Describe(std::string head, bool on_disk) {
  const std::lock_guard lock(mutex_);
  head_ = std::move(head);
  on_disk_ = on_disk;
}

// Under mutex_.
bool TDownLoadChunk::SaveRanges(const std::vector<TDownloadRange>& ranges) {
  IniDocument document(head_.empty() ? ReadWholeFile(resume_file_, kResumeFileLimit).value_or("") : head_);
  document.EraseSection(kChunksSection);
  for (size_t j = 0; j < ranges.size(); ++j) {
    document.Set(kChunksSection, ChunkKey(static_cast<int>(j)),
                 std::to_string(ranges[j].First) + "-" + std::to_string(ranges[j].Last));
  }
  if (!ReplaceFileContentThrough(resume_file_, RecordReplacementPath(resume_file_), document.Text())) return false;
  on_disk_ = true;
  return true;
}

bool TDownLoadChunk::Close() {
  const std::lock_guard lock(mutex_);
  if (resume_file_.empty()) return false;
  // A record that cannot list every missing range must not survive: the next attempt starts
  // from the beginning instead of trusting bytes that never came.
  const bool kept = !ranges_.empty() && ranges_.size() <= static_cast<size_t>(kMaxResumeEntries) && SaveRanges(ranges_);
  if (!kept) RemoveRecord();
  resume_file_.clear();
  return kept;
}

void TDownLoadChunk::Record(const std::vector<TDownloadRange>& missing) {
  const std::lock_guard lock(mutex_);
  if (resume_file_.empty() || missing.empty() || missing.size() > static_cast<size_t>(kMaxResumeEntries)) return;
  // A record that could not be replaced leaves the previous one, which claims less.
  if (SaveRanges(missing)) recorded_ = true;
}

void TDownLoadChunk::Discard() {
  const std::lock_guard lock(mutex_);
  if (resume_file_.empty()) return;
  RemoveRecord();
  resume_file_.clear();
}

bool TDownLoadChunk::Abandon() {
  const std::lock_guard lock(mutex_);
  if (resume_file_.empty()) return false;
  const bool kept = recorded_;
  if (!kept) RemoveRecord();
  resume_file_.clear();
  return kept;
}

// Under mutex_.
void TDownLoadChunk::RemoveRecord() {
  if (!on_disk_) return;
  on_disk_ = false;
  ResetFileAttributes(resume_file_);
  RemoveFile(resume_file_);
}

std::vector<TDownloadRange> ResumeRangesFromText(std::string_view text, int64_t file_size) {
  std::vector<TDownloadRange> listed;
  const IniDocument document(text);
  for (int index = 0; index < TDownLoadChunk::kMaxResumeEntries; ++index) {
    const std::optional<std::string> value = document.Find(kChunksSection, ChunkKey(index));
    if (!value || value->empty()) break;
    if (const std::optional<TDownloadRange> range = ParseEntry(*value, file_size)) listed.push_back(*range);
  }
  return WithoutOverlaps(listed);
}

std::optional<int64_t> TakeOverPoint(int64_t from, int64_t last, int64_t step) {
  const int64_t rest = last + 1 - from;
  if (step <= 0 || rest < step + TDownLoadChunk::kSmallestHalf) return std::nullopt;
  // Half the rest rounded to whole steps leaves the upper part kSmallestHalf or more when the owner
  // keeps one step, and at least one step when it keeps more.
  return from + std::max<int64_t>((rest / 2 + step / 2) / step, 1) * step;
}

int64_t ResumeFileSize(const std::string& resume_file) {
  return OffsetValue(GetProfileText(resume_file, "Setup", "FileSize", "")).value_or(-1);
}

}  // namespace corvane
