/*
 * Reads a ZIP archive's central directory from a ZipSource into ZipEntry records. ReadZipDirectory
 * finds the end record in the file's tail, and LocateDirectory takes the directory's place from it
 * or from the ZIP64 end record that a locator points at. WithinLimits checks that place against
 * the file and the memory limits, and each central header is then parsed from a DirectoryStream
 * that reads the directory in chunks. Each entry finally gets a data limit from the sorted local
 * header offsets; any inconsistency fails the whole read rather than returning part of the list.
 */
#include "zip/zip_directory.h"

#include <algorithm>
#include <numeric>
#include <span>

#include "zip/zip_format.h"

namespace corvane {
namespace {

using namespace zip_format;

// Bytes read from the source at a time while streaming the directory, unless one field needs more.
constexpr size_t kDirectoryChunk = 64 * 1024;

struct EndRecord {
  uint64_t position = 0;
  uint16_t disk = 0;
  uint16_t directory_disk = 0;
  uint16_t entries_on_disk = 0;
  uint16_t entries = 0;
  uint32_t directory_size = 0;
  uint32_t directory_offset = 0;
};

struct DirectoryLocation {
  uint64_t offset = 0;
  uint64_t size = 0;
  uint64_t entries = 0;
  uint64_t end = 0;  // the directory must end before this position
};

// The end record is the last 22 bytes plus a comment of up to 64 KiB; the one whose comment
// reaches exactly to the end of the file is taken, so a comment that quotes a signature is no
// decoy.
std::optional<EndRecord> FindEndRecord(ZipSource& source) {
  const uint64_t size = source.Size();
  if (size < kEndRecordSize) return std::nullopt;
  // The tail covers the longest possible comment, or the whole file when the file is smaller.
  const size_t tail_size = static_cast<size_t>(std::min<uint64_t>(size, kEndRecordSize + kMaxCommentSize));
  const uint64_t tail_start = size - tail_size;
  std::vector<uint8_t> tail(tail_size);
  if (!source.ReadAt(tail_start, tail)) return std::nullopt;
  // Scans backwards from the last place a whole record fits, so candidates nearest the end are
  // tried first; pos-- > 0 also visits position 0 without wrapping.
  for (size_t pos = tail_size - kEndRecordSize + 1; pos-- > 0;) {
    LittleEndianReader fields(std::span<const uint8_t>(tail).subspan(pos));
    if (fields.U32() != kEndRecordSignature) continue;
    EndRecord end;
    end.position = tail_start + pos;
    end.disk = fields.U16();
    end.directory_disk = fields.U16();
    end.entries_on_disk = fields.U16();
    end.entries = fields.U16();
    end.directory_size = fields.U32();
    end.directory_offset = fields.U32();
    const uint16_t comment_size = fields.U16();
    // The comment length must equal exactly the bytes left after the fixed record: for a 22-byte
    // tail at position 0, only a comment of length 0 is accepted.
    if (fields.ok() && comment_size == tail_size - pos - kEndRecordSize) return end;
  }
  return std::nullopt;
}

std::optional<DirectoryLocation> ReadZip64Location(ZipSource& source, uint64_t locator_position) {
  std::vector<uint8_t> locator(kZip64LocatorSize);
  if (!source.ReadAt(locator_position, locator)) return std::nullopt;
  LittleEndianReader loc(locator);
  loc.Skip(4);
  const uint32_t record_disk = loc.U32();
  const uint64_t record_offset = loc.U64();
  const uint32_t total_disks = loc.U32();
  // Only a single-disk archive passes: the ZIP64 end record on disk 0 and at most one disk in
  // total.
  if (!loc.ok() || record_disk != 0 || total_disks > 1) return std::nullopt;
  // The ZIP64 end record must lie wholly before the locator.
  if (record_offset > locator_position || locator_position - record_offset < kZip64EndRecordSize) return std::nullopt;

  std::vector<uint8_t> record(kZip64EndRecordSize);
  if (!source.ReadAt(record_offset, record)) return std::nullopt;
  LittleEndianReader fields(record);
  const uint32_t signature = fields.U32();
  const uint64_t record_size = fields.U64();  // counted from after this field
  fields.Skip(4);                             // versions made by and needed
  const uint32_t disk = fields.U32();
  const uint32_t directory_disk = fields.U32();
  const uint64_t entries_on_disk = fields.U64();
  DirectoryLocation location;
  location.entries = fields.U64();
  location.size = fields.U64();
  location.offset = fields.U64();
  // The directory must end before the ZIP64 end record, which follows it.
  location.end = record_offset;
  if (!fields.ok() || signature != kZip64EndRecordSignature) return std::nullopt;
  // The size field leaves out the signature and itself, 12 bytes, so it must cover at least the
  // fixed fields and still end before the locator.
  if (record_size < kZip64EndRecordSize - 12 || record_size > locator_position - record_offset - 12) return std::nullopt;
  // Several disks are refused here as well as in the plain end record.
  if (disk != 0 || directory_disk != 0 || entries_on_disk != location.entries) return std::nullopt;
  return location;
}

std::optional<DirectoryLocation> LocateDirectory(ZipSource& source, const EndRecord& end) {
  // A locator, when present, sits immediately before the end record; a record too near the file's
  // start to have one skips the check.
  if (end.position >= kZip64LocatorSize) {
    const uint64_t locator_position = end.position - kZip64LocatorSize;
    std::vector<uint8_t> signature(4);
    if (!source.ReadAt(locator_position, signature)) return std::nullopt;
    if (LittleEndianReader(signature).U32() == kZip64LocatorSignature) {
      // Once the locator signature is found the ZIP64 record alone decides; a failure there is not
      // answered from the 32-bit fields.
      return ReadZip64Location(source, locator_position);
    }
  }
  if (end.disk != 0 || end.directory_disk != 0 || end.entries_on_disk != end.entries) return std::nullopt;
  // Without ZIP64 the directory must end before the end record itself.
  return DirectoryLocation{end.directory_offset, end.directory_size, end.entries, end.position};
}

bool WithinLimits(const DirectoryLocation& location) {
  // Checks that offset plus size does not pass end, in a form where neither side can overflow.
  if (location.size > location.end || location.offset > location.end - location.size) return false;
  if (location.entries > kMaxZipEntries || location.size > kMaxZipDirectoryBytes) return false;
  // Every entry needs at least a fixed central header, so a count the size cannot hold fails
  // before anything is read; the product stays small because entries was capped just above.
  return location.entries * kCentralHeaderSize <= location.size;
}

// Hands out the directory's bytes in order, reading them from the source in chunks.
class DirectoryStream {
public:
  DirectoryStream(ZipSource& source, uint64_t begin, uint64_t end) : source_(source), next_(begin), end_(end) {}

  // The next count bytes, valid until the next call; nothing when the directory ends first.
  std::optional<std::span<const uint8_t>> Take(size_t count) {
    // Bytes already buffered are handed out without a read; only a shortfall triggers a refill.
    if (buffer_.size() - pos_ < count && !Refill(count)) return std::nullopt;
    const std::span<const uint8_t> part(buffer_.data() + pos_, count);
    pos_ += count;
    return part;
  }

private:
  bool Refill(size_t count) {
    // Consumed bytes are dropped and the unread rest moved to the front, which is why a span from
    // an earlier Take is no longer valid.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_));
    pos_ = 0;
    // Asks for the shortfall but never less than a chunk, then caps that at what remains of the
    // directory.
    const uint64_t wanted = std::max<uint64_t>(count - buffer_.size(), kDirectoryChunk);
    const size_t added = static_cast<size_t>(std::min<uint64_t>(wanted, end_ - next_));
    // When the rest of the directory cannot cover count, nothing is read and Take fails: the
    // directory ended first.
    if (buffer_.size() + added < count) return false;
    const size_t kept = buffer_.size();
    buffer_.resize(kept + added);
    if (!source_.ReadAt(next_, std::span<uint8_t>(buffer_).subspan(kept))) return false;
    next_ += added;
    return true;
  }

  ZipSource& source_;
  uint64_t next_;
  const uint64_t end_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0;
};

struct NarrowFields {
  uint32_t compressed_size = 0;
  uint32_t uncompressed_size = 0;
  uint32_t local_header_offset = 0;
};

// Takes the 64-bit values of the fields that hold the ZIP64 marker from the ZIP64 extra field.
// False when that field is too short for them; a field without a ZIP64 extra keeps its value.
bool ApplyZip64Extra(std::span<const uint8_t> extra, const NarrowFields& narrow, ZipEntry& entry) {
  LittleEndianReader blocks(extra);
  // Each block is an id and a length followed by that many bytes; fewer than four bytes left
  // cannot start a block.
  while (blocks.remaining() >= 4) {
    const uint16_t id = blocks.U16();
    const std::span<const uint8_t> data = blocks.Bytes(blocks.U16());
    if (!blocks.ok()) return true;  // a damaged tail of foreign extra fields is ignored
    if (id != kZip64ExtraId) continue;
    LittleEndianReader values(data);
    // The values come in this fixed order and only for fields whose narrow value is the marker:
    // with only the offset marked, the first U64 is the offset.
    if (narrow.uncompressed_size == kZip64Marker32) entry.uncompressed_size = values.U64();
    if (narrow.compressed_size == kZip64Marker32) entry.compressed_size = values.U64();
    if (narrow.local_header_offset == kZip64Marker32) entry.local_header_offset = values.U64();
    // A ZIP64 block too short for its values fails the entry; only the first ZIP64 block is used.
    return values.ok();
  }
  // Without a ZIP64 block, a marked field keeps the marker itself as its 64-bit value.
  return true;
}

std::optional<ZipEntry> ReadCentralEntry(DirectoryStream& stream) {
  const auto header = stream.Take(kCentralHeaderSize);
  if (!header) return std::nullopt;
  LittleEndianReader fields(*header);
  if (fields.U32() != kCentralHeaderSignature) return std::nullopt;
  fields.Skip(4);  // versions made by and needed
  ZipEntry entry;
  entry.flags = fields.U16();
  entry.method = fields.U16();
  const uint16_t time = fields.U16();
  const uint16_t date = fields.U16();
  entry.dos_stamp = static_cast<uint32_t>(date) << 16 | time;
  entry.crc32 = fields.U32();
  NarrowFields narrow;
  narrow.compressed_size = fields.U32();
  narrow.uncompressed_size = fields.U32();
  const uint16_t name_size = fields.U16();
  const uint16_t extra_size = fields.U16();
  const uint16_t comment_size = fields.U16();
  fields.Skip(8);  // first disk, internal and external attributes; one disk was checked already
  narrow.local_header_offset = fields.U32();
  // A name longer than kMaxZipNameBytes fails the whole directory.
  if (!fields.ok() || name_size > kMaxZipNameBytes) return std::nullopt;

  entry.compressed_size = narrow.compressed_size;
  entry.uncompressed_size = narrow.uncompressed_size;
  entry.local_header_offset = narrow.local_header_offset;
  const auto name = stream.Take(name_size);
  if (!name) return std::nullopt;
  entry.raw_name.assign(name->begin(), name->end());
  const auto extra = stream.Take(extra_size);
  if (!extra || !ApplyZip64Extra(*extra, narrow, entry)) return std::nullopt;
  // The comment is consumed but not kept, so the stream stays aligned on the next header.
  if (!stream.Take(comment_size)) return std::nullopt;
  return entry;
}

void AssignDataLimits(std::vector<ZipEntry>& entries, uint64_t directory_offset) {
  std::vector<size_t> order(entries.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Stable, so entries sharing an offset keep directory order; the first of them then gets a limit
  // equal to its own header offset, leaving its data no room.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return entries[a].local_header_offset < entries[b].local_header_offset;
  });
  for (size_t k = 0; k < order.size(); ++k) {
    const uint64_t next = k + 1 < order.size() ? entries[order[k + 1]].local_header_offset : directory_offset;
    // The limit never passes the directory's start, even for an offset recorded beyond it: headers
    // at 0 and 500 with the directory at 900 give limits 500 and 900.
    entries[order[k]].data_limit = std::min(next, directory_offset);
  }
}

}  // namespace

std::optional<std::vector<ZipEntry>> ReadZipDirectory(ZipSource& source) {
  const std::optional<EndRecord> end = FindEndRecord(source);
  if (!end) return std::nullopt;
  const std::optional<DirectoryLocation> location = LocateDirectory(source, *end);
  if (!location || !WithinLimits(*location)) return std::nullopt;

  DirectoryStream stream(source, location->offset, location->offset + location->size);
  std::vector<ZipEntry> entries;
  // Exactly the declared count is read; any bytes after the last entry are left unread.
  for (uint64_t i = 0; i < location->entries; ++i) {
    std::optional<ZipEntry> entry = ReadCentralEntry(stream);
    if (!entry) return std::nullopt;
    entries.push_back(std::move(*entry));
  }
  // Limits need the complete list, so they are assigned only after every entry is read.
  AssignDataLimits(entries, location->offset);
  return entries;
}

}  // namespace corvane
