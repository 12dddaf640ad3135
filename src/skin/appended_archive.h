#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zip/zip_reader.h"
#include "zip/zip_source.h"

namespace corvane {

// A skin library file is the library's code, then a ZIP archive of NAME.png files, then a
// trailer: the eight bytes "CVSKIN01" and the archive's length as 64-bit little endian. A file
// without the trailer is bare code that holds no image.
inline constexpr size_t kSkinTrailerSize = 16;

// Larger image files are not read: no skin picture comes near it.
inline constexpr uint64_t kMaxSkinImageFileBytes = 32u << 20;

struct ByteRange {
  uint64_t offset = 0;
  uint64_t size = 0;
};

// Where the archive lies in the file; nothing when the file ends in no valid trailer.
std::optional<ByteRange> FindAppendedArchive(ZipSource& file);

std::array<uint8_t, kSkinTrailerSize> SkinTrailer(uint64_t archive_size);

// The bytes of another source from an offset on, for a limited length, as a source of its own.
class ZipSliceSource final : public ZipSource {
public:
  ZipSliceSource(std::unique_ptr<ZipSource> whole, ByteRange range) : whole_(std::move(whole)), range_(range) {}
  uint64_t Size() const override { return range_.size; }
  bool ReadAt(uint64_t offset, std::span<uint8_t> out) override;

private:
  std::unique_ptr<ZipSource> whole_;
  ByteRange range_;
};

// The images appended to a skin library file.
class SkinArchive {
public:
  // Nothing when the file holds no appended archive or its directory cannot be read.
  static std::unique_ptr<SkinArchive> Open(std::unique_ptr<ZipSource> library_file);

  // The PNG file NAME.png, the name compared without regard to ASCII case; nothing when there
  // is none, the name is not a plain file name, or the entry is damaged or too large.
  std::optional<std::vector<uint8_t>> ReadImageFile(std::string_view name);

  // The names (without ".png") of the archive's image files, in archive order.
  std::vector<std::string> ImageNames() const;

private:
  explicit SkinArchive(std::unique_ptr<ZipReader> reader) : reader_(std::move(reader)) {}

  std::unique_ptr<ZipReader> reader_;
};

// The name with ASCII letters in lower case; other bytes (code page 936) stay as they are.
std::string AsciiLower(std::string_view text);

}  // namespace corvane
