/*
 * Builds ZIP archives byte by byte for tests, so each header can carry a chosen wrong CRC, size or
 * offset. BuildArchive first writes every entry's local header and data, keeping in a Placed
 * record where each went and what it claims. It then writes the central directory from those
 * records, and ends with the end record, preceded by the ZIP64 end record and locator when asked.
 * All numbers go out little-endian through Put.
 */
#include "zip/archive_builder.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace corvane::test {
namespace {

// Appends the low width bytes of value, least significant first: Put(out, 0x0102, 2) appends 0x02
// then 0x01, and higher bytes are dropped.
void Put(std::string& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// What the central directory must repeat for an entry: where its local header starts, the CRC it
// claims, the length of the data as stored after any cut, and the uncompressed size it claims.
struct Placed {
  uint64_t offset;
  uint32_t crc;
  uint64_t compressed;
  uint64_t declared;
};

}  // namespace

std::string RawDeflate(const std::string& bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  // deflateBound sizes the buffer so one Z_FINISH call can end the stream; any other outcome
  // throws below.
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

std::string BuildArchive(const std::vector<RawEntry>& entries, bool zip64) {
  // With ZIP64, every 32-bit size and offset field holds all ones, which sends a reader to the
  // 64-bit values in the extra fields.
  const uint32_t narrow_marker = zip64 ? 0xFFFFFFFF : 0;
  std::string archive;
  std::vector<Placed> placed;
  for (const RawEntry& entry : entries) {
    std::string data = entry.method == 8 ? RawDeflate(entry.content) : entry.content;
    // Drops cut_data bytes from the end, never more than there are: 10 bytes with a cut of 3 leave
    // 7, and with a cut of 20 leave none.
    data.resize(data.size() - std::min(entry.cut_data, data.size()));
    // Taken over the uncompressed content, so a cut entry still claims the CRC of its whole
    // original bytes.
    const uint32_t real_crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size())));
    const Placed p{archive.size(), entry.crc32.value_or(real_crc), data.size(),
                   entry.declared_size.value_or(entry.content.size())};
    placed.push_back(p);
    Put(archive, 0x04034b50, 4);
    Put(archive, zip64 ? 45 : 20, 2);
    Put(archive, entry.flags, 2);
    Put(archive, entry.method, 2);
    Put(archive, 0x5A215000, 4);  // 2025-01-01 10:00
    Put(archive, p.crc, 4);
    Put(archive, zip64 ? narrow_marker : p.compressed, 4);
    Put(archive, zip64 ? narrow_marker : p.declared, 4);
    Put(archive, entry.name.size(), 2);
    Put(archive, zip64 ? 20 : 0, 2);
    archive += entry.name;
    // ZIP64 extra field with tag 1: 16 bytes of uncompressed then compressed size, filling the 20
    // bytes announced above.
    if (zip64) {
      Put(archive, 1, 2);
      Put(archive, 16, 2);
      Put(archive, p.declared, 8);
      Put(archive, p.compressed, 8);
    }
    archive += data;
  }
  const uint64_t directory_offset = archive.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    const RawEntry& entry = entries[i];
    const Placed& p = placed[i];
    // A claimed header offset changes only the central directory; the local header stays where it
    // was written.
    const uint64_t offset = entry.header_offset.value_or(p.offset);
    Put(archive, 0x02014b50, 4);
    Put(archive, 20, 2);
    Put(archive, zip64 ? 45 : 20, 2);
    Put(archive, entry.flags, 2);
    Put(archive, entry.method, 2);
    Put(archive, 0x5A215000, 4);
    Put(archive, p.crc, 4);
    Put(archive, zip64 ? narrow_marker : p.compressed, 4);
    Put(archive, zip64 ? narrow_marker : p.declared, 4);
    Put(archive, entry.name.size(), 2);
    Put(archive, zip64 ? 28 : 0, 2);
    Put(archive, 0, 2);
    Put(archive, 0, 2);
    Put(archive, 0, 2);
    Put(archive, 0, 4);
    Put(archive, zip64 ? narrow_marker : offset, 4);
    archive += entry.name;
    // These 24 bytes add the local header offset, filling the 28 bytes announced above.
    if (zip64) {
      Put(archive, 1, 2);
      Put(archive, 24, 2);
      Put(archive, p.declared, 8);
      Put(archive, p.compressed, 8);
      Put(archive, offset, 8);
    }
  }
  const uint64_t directory_size = archive.size() - directory_offset;
  if (zip64) {
    const uint64_t record_offset = archive.size();
    Put(archive, 0x06064b50, 4);
    Put(archive, 44, 8);
    Put(archive, 45, 2);
    Put(archive, 45, 2);
    Put(archive, 0, 4);
    Put(archive, 0, 4);
    Put(archive, entries.size(), 8);
    Put(archive, entries.size(), 8);
    Put(archive, directory_size, 8);
    Put(archive, directory_offset, 8);
    Put(archive, 0x07064b50, 4);
    Put(archive, 0, 4);
    Put(archive, record_offset, 8);
    Put(archive, 1, 4);
  }
  Put(archive, 0x06054b50, 4);
  Put(archive, 0, 2);
  Put(archive, 0, 2);
  // With ZIP64 the counts, size and offset hold all ones, so a reader must use the ZIP64 end
  // record.
  Put(archive, zip64 ? 0xFFFF : entries.size(), 2);
  Put(archive, zip64 ? 0xFFFF : entries.size(), 2);
  Put(archive, zip64 ? 0xFFFFFFFF : directory_size, 4);
  Put(archive, zip64 ? 0xFFFFFFFF : directory_offset, 4);
  Put(archive, 0, 2);
  return archive;
}

}  // namespace corvane::test
