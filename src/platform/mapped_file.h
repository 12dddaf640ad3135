#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace corvane {

// A read-only view of part of a file, unmapped when it goes.
class MappedView {
public:
  MappedView(MappedView&& other) noexcept;
  MappedView& operator=(MappedView&& other) noexcept;
  MappedView(const MappedView&) = delete;
  MappedView& operator=(const MappedView&) = delete;
  ~MappedView();

  const unsigned char* Data() const { return data_; }
  size_t Size() const { return size_; }

private:
  friend class MappedFile;
  MappedView(void* base, size_t size) : data_(static_cast<const unsigned char*>(base)), size_(size) {}
  void Unmap();

  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
};

// A file opened for reading through memory-mapped views. A file that shrinks while one of its
// views is being read faults the reader; callers map files that they expect to stay put.
class MappedFile {
public:
  // View offsets must be multiples of this.
  static constexpr uint64_t kViewAlignment = 0x10000;

  // The file (a program path), or null with error_text set to the system's message.
  static std::unique_ptr<MappedFile> Open(std::string_view path, std::string& error_text);

  // The size when the file was opened.
  uint64_t Size() const { return size_; }

  // Bytes [offset, offset + length) clipped to the size, for reading from the first byte to the
  // last. Null with error_text set when the system refuses, or when offset is misaligned or
  // beyond the end.
  std::optional<MappedView> MapView(uint64_t offset, size_t length, std::string& error_text) const;

private:
  MappedFile(UniqueFd fd, uint64_t size) : fd_(std::move(fd)), size_(size) {}

  UniqueFd fd_;
  uint64_t size_;
};

}  // namespace corvane
