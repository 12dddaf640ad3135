#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs.h"
#include "platform/system_handle.h"

namespace corvane {

enum class FileOpenMode {
  kKeep,      // an existing file keeps its contents; a missing one is created empty
  kTruncate,  // created or emptied
};

// A file written at explicit 64-bit offsets, as a downloader fills a partial file out of order.
// Nothing is raised: each call reports success, and the system's message of the last failure
// stays in ErrorText.
class PositionedFile {
public:
  PositionedFile() = default;
  PositionedFile(const PositionedFile&) = delete;
  PositionedFile& operator=(const PositionedFile&) = delete;

  // write_through: every write reaches the disk before it returns.
  bool Open(std::string_view path, FileOpenMode mode, bool write_through);
  bool IsOpen() const { return file_.valid(); }
  // All length bytes at offset (any offset up to 2^63 - 1); the file grows as needed.
  bool WriteAt(const void* bytes, size_t length, int64_t offset);
  // The written data reaches the disk.
  bool Flush();
  // Opens a second handle on the file that other is open on; false when other is not open or
  // no handle is left.
  bool OpenDuplicateOf(const PositionedFile& other);
  // Flush for another thread while writes go on: the data written before the call reaches the
  // disk. Empty on success, else the system's words for the failure; out_of_space tells a full
  // disk (or quota) from other failures.
  std::string SyncData(bool& out_of_space) const;
  void Close() { file_.reset(); }
  const std::string& ErrorText() const { return error_text_; }
  // The last failure was a full disk or an exhausted quota.
  bool OutOfSpace() const { return out_of_space_; }

private:
  bool Failed(std::string_view what);

  SystemHandle file_;
  std::string error_text_;
  bool out_of_space_ = false;
};

// Writes content to temp_path (created or emptied), forces it to the disk and renames it over
// path: readers see the old or the new content, never a mixture, also after a crash. For files
// whose writers choose a fixed temporary name that they can recognise and clean up.
// kUnsynced (see fs.h) skips forcing it to the disk, for content whose loss costs nothing.
bool ReplaceFileContentThrough(std::string_view path, std::string_view temp_path, std::string_view content,
                               Durability durability = Durability::kSynced);

// The length of an existing file; nothing when it cannot be examined.
std::optional<int64_t> FileLength(std::string_view path);

// A file read from the start in pieces.
class SequentialFile {
public:
  bool Open(std::string_view path);
  // Bytes read into destination; 0 at the end, -1 on a failure.
  int64_t Read(void* destination, size_t size);
  // The system's message of the last failure.
  const std::string& ErrorText() const { return error_text_; }

private:
  SystemHandle file_;
  std::string error_text_;
};

}  // namespace corvane
