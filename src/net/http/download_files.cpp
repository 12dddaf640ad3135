/*
 * Manages the files a download leaves beside its target. It derives the temporary names from the
 * target path and removes leftovers. It inflates a compressed body into a file in fixed steps
 * through a zlib stream owned by the Inflater guard, moves a finished file over the target with
 * retries, and stamps its write time from an HTTP date. The path helpers only append fixed
 * suffixes, so the cleanup functions look for exactly the names the other helpers produce.
 * InflateFileInto and MoveFileIntoPlace poll a StopQuery between steps, and failures are described
 * with texts from download_text.
 */
#include "net/http/download_files.h"

#include <zlib.h>

#include <chrono>
#include <memory>
#include <thread>

#include "net/http/download_texts.h"
#include "net/http/http_date.h"
#include "base/text_helpers.h"
#include "platform/file_io.h"
#include "platform/fs.h"
#include "platform/local_time.h"

namespace corvane {
namespace {

// Size of both the input and the output buffer, so each inflate call writes at most 262,144 bytes
// between two stop checks.
constexpr size_t kInflateStep = 256 * 1024;

// Owns one zlib inflate stream: inflateEnd runs only when inflateInit2 succeeded, and copying is
// deleted so the stream is ended once.
class Inflater {
public:
  explicit Inflater(int window_bits) { ready_ = inflateInit2(&stream_, window_bits) == Z_OK; }
  ~Inflater() {
    if (ready_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool ready() const { return ready_; }
  z_stream& stream() { return stream_; }

private:
  // Zero-filled, so zalloc, zfree and opaque are null (zlib's default allocator) and avail_in
  // starts at 0, which makes the first loop pass read input.
  z_stream stream_{};
  bool ready_ = false;
};

}  // namespace

std::string FileNameFromUrl(std::string_view url) {
  std::string rest(url);
  std::string name = CutAtLastAny(rest, "/\\");
  const std::string query = CutAtLastAny(name, "?");
  const size_t ampersand = name.find('&');
  // Only an ampersand after the first character of the remaining name switches to the query part;
  // one at position 0 keeps the name.
  if (ampersand != std::string::npos && ampersand > 0) name = query;
  return name;
}

std::string PartialFilePath(std::string_view target) { return std::string(target) + ".!tmp"; }
std::string ResumeFilePath(std::string_view target) { return std::string(target) + ".!dl"; }
std::string RecordReplacementPath(std::string_view resume_file) { return std::string(resume_file) + ".!new"; }
std::string InflatingFilePath(std::string_view target) { return std::string(target) + ".!inf"; }

void RemoveIfPresent(const std::string& path) {
  if (!FileExists(path)) return;
  // Attributes are reset first so that a read-only file can be deleted as well.
  ResetFileAttributes(path);
  RemoveFile(path);
}

void RemoveStaleDownloadFiles(const std::string& target) {
  RemoveIfPresent(RecordReplacementPath(ResumeFilePath(target)));
  RemoveIfPresent(InflatingFilePath(target));
  const std::string partial = PartialFilePath(target);
  const std::string record = ResumeFilePath(target);
  // One look at each: mostly neither is there.
  const bool partial_there = FileExists(partial);
  const bool record_there = FileExists(record);
  if (partial_there && record_there) return;
  if (partial_there) RemoveIfPresent(partial);
  if (record_there) RemoveIfPresent(record);
}

void RemoveDownloadFiles(const std::string& target) {
  // Stale files first, then the resumable pair that RemoveStaleDownloadFiles leaves in place.
  RemoveStaleDownloadFiles(target);
  RemoveIfPresent(PartialFilePath(target));
  RemoveIfPresent(ResumeFilePath(target));
}

bool IsUsableFileName(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

bool InflateFileInto(const std::string& source, const std::string& target, int window_bits, int64_t max_bytes,
                     const StopQuery& stopped, std::string& error_text) {
  SequentialFile in;
  if (!in.Open(source)) {
    error_text = download_text::CannotRead(source);
    return false;
  }
  PositionedFile out;
  if (!out.Open(target, FileOpenMode::kTruncate, false)) {
    error_text = download_text::CannotWrite(target, out.ErrorText());
    return false;
  }
  Inflater inflater(window_bits);
  if (!inflater.ready()) {
    error_text = download_text::CompressedDamaged(source);
    return false;
  }
  z_stream& stream = inflater.stream();
  const auto input = std::make_unique<unsigned char[]>(kInflateStep);
  const auto output = std::make_unique<unsigned char[]>(kInflateStep);
  int64_t written = 0;
  for (;;) {
    // A stop returns false with error_text left unchanged.
    if (stopped()) return false;
    if (stream.avail_in == 0) {
      const int64_t got = in.Read(input.get(), kInflateStep);
      if (got < 0) {
        error_text = download_text::CannotRead(source);
        return false;
      }
      stream.next_in = input.get();
      stream.avail_in = static_cast<uInt>(got);
    }
    // Taken before inflate, which consumes avail_in: true only when the last read returned 0
    // bytes, that is, when the source is exhausted.
    const bool input_ended = stream.avail_in == 0;
    stream.next_out = output.get();
    stream.avail_out = static_cast<uInt>(kInflateStep);
    const int status = inflate(&stream, Z_NO_FLUSH);
    const size_t produced = kInflateStep - stream.avail_out;
    // A hostile server's small body must not fill the disk.
    if (static_cast<int64_t>(produced) > max_bytes - written) {
      error_text = download_text::InflatesTooLarge(source, max_bytes);
      return false;
    }
    // Output goes at offset written, so the target grows strictly in order.
    if (produced > 0 && !out.WriteAt(output.get(), produced, written)) {
      error_text = out.OutOfSpace() ? download_text::DiskFull(target, out.ErrorText())
                                    : download_text::CannotWrite(target, out.ErrorText());
      return false;
    }
    written += static_cast<int64_t>(produced);
    // The last output is written before this; any bytes in source after the stream's end are
    // ignored.
    if (status == Z_STREAM_END) return true;
    // Z_BUF_ERROR means no progress was possible; it counts as damage only once the source is
    // exhausted, when the stream stopped before its end. Any other status than Z_OK, such as
    // Z_DATA_ERROR or Z_NEED_DICT, fails at once.
    if ((status == Z_BUF_ERROR && input_ended) || (status != Z_OK && status != Z_BUF_ERROR)) {
      error_text = download_text::CompressedDamaged(source);
      return false;
    }
  }
}

bool MoveFileIntoPlace(const std::string& source, const std::string& target, int attempts, uint32_t pause_ms,
                       const StopQuery& stopped) {
  // The first try comes whatever stopped says: a file that passed its check is worth a rename.
  for (int attempt = 0; attempt < attempts; ++attempt) {
    // With attempts 0 or less nothing is tried and the result is false.
    if (RenameFileOver(source, target)) return true;
    // Asked only once a rename failed: mostly no installed file is there, or a writable one.
    if (IsFileReadOnly(target) && ResetFileAttributes(target) && RenameFileOver(source, target)) return true;
    if (stopped()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
  }
  return false;
}

bool StampFileWithHttpDate(const std::string& path, std::string_view http_date) {
  // Without a date the day zero of the date arithmetic (30 December 1899) would become the file's.
  const DateTime date = ParseHttpDate(http_date);
  if (date == 0) return false;
  const uint64_t local = DateTimeToFileStamp(date);
  // DateTimeToFileStamp keeps the date's zone, so the stamp is converted to UTC here; a 0 from
  // either conversion is taken as failure.
  const uint64_t utc = LocalFileTimeToFileTime(local);
  return utc != 0 && SetFileLastWriteTime(path, utc);
}

}  // namespace corvane
