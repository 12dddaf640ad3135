#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace corvane::zip_format {

// Record signatures and fixed sizes of the ZIP file format (PKWARE APPNOTE).
inline constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
inline constexpr uint32_t kEndRecordSignature = 0x06054b50;
inline constexpr uint32_t kZip64EndRecordSignature = 0x06064b50;
inline constexpr uint32_t kZip64LocatorSignature = 0x07064b50;

inline constexpr size_t kLocalHeaderSize = 30;
inline constexpr size_t kCentralHeaderSize = 46;
inline constexpr size_t kEndRecordSize = 22;
inline constexpr size_t kZip64EndRecordSize = 56;
inline constexpr size_t kZip64LocatorSize = 20;
inline constexpr size_t kMaxCommentSize = 0xFFFF;

inline constexpr uint16_t kZip64ExtraId = 0x0001;

inline constexpr uint16_t kFlagEncrypted = 0x0001;
inline constexpr uint16_t kFlagUtf8Name = 0x0800;

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflated = 8;

// A 32-bit size or offset field holding this value means "see the ZIP64 record".
inline constexpr uint32_t kZip64Marker32 = 0xFFFFFFFF;
inline constexpr uint16_t kZip64Marker16 = 0xFFFF;

// Reads little-endian fields from a span. A read past the end yields 0 and leaves the reader
// failed, so a caller checks ok() once after a run of reads.
class LittleEndianReader {
public:
  explicit LittleEndianReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint16_t U16() { return static_cast<uint16_t>(Take(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Take(4)); }
  uint64_t U64() { return Take(8); }
  std::span<const uint8_t> Bytes(size_t count) {
    if (!Has(count)) return {};
    const std::span<const uint8_t> part = bytes_.subspan(pos_, count);
    pos_ += count;
    return part;
  }
  void Skip(size_t count) { Bytes(count); }

  bool ok() const { return ok_; }
  size_t remaining() const { return bytes_.size() - pos_; }

private:
  bool Has(size_t count) {
    if (ok_ && count <= remaining()) return true;
    ok_ = false;
    return false;
  }
  uint64_t Take(size_t width) {
    if (!Has(width)) return 0;
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= static_cast<uint64_t>(bytes_[pos_ + i]) << (8 * i);
    pos_ += width;
    return value;
  }

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Appends little-endian fields to a record being built.
inline void PutLe(std::string& out, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
inline void PutU16(std::string& out, uint16_t value) { PutLe(out, value, 2); }
inline void PutU32(std::string& out, uint32_t value) { PutLe(out, value, 4); }
inline void PutU64(std::string& out, uint64_t value) { PutLe(out, value, 8); }

}  // namespace corvane::zip_format
