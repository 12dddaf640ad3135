#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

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
  bool IsOpen() const { return fd_.valid(); }
  // All length bytes at offset (any offset up to 2^63 - 1); the file grows as needed.
  bool WriteAt(const void* bytes, size_t length, int64_t offset);
  // The written data reaches the disk.
  bool Flush();
  void Close() { fd_.reset(); }
  const std::string& ErrorText() const { return error_text_; }

private:
  bool Failed(std::string_view what);

  UniqueFd fd_;
  std::string error_text_;
};

// The length of an existing file; nothing when it cannot be examined.
std::optional<int64_t> FileLength(std::string_view path);

// A file read from the start in pieces.
class SequentialFile {
public:
  bool Open(std::string_view path);
  // Bytes read into destination; 0 at the end, -1 on a failure.
  int64_t Read(void* destination, size_t size);

private:
  UniqueFd fd_;
};

}  // namespace corvane
