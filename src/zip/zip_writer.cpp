/*
 * Builds a ZIP archive in a ReplacementFile. For each entry it appends a local header and the
 * stored or raw-deflated content, and at Finish it writes a central directory and end records from
 * the DirectoryRecord kept for each entry. AddFile streams a file straight into the archive and
 * patches the CRC-32 and sizes into the header afterwards. Prepare instead builds a whole entry in
 * memory without touching the archive, and AddPrepared appends it with everything already known.
 * spoiled_ is set while an entry is half written and cleared only when the entry completes; Finish
 * refuses to run while it is set, and after Finish a second Finish returns false.
 */
#include "zip/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <span>

#include "platform/fs.h"
#include "zip/zip_directory.h"
#include "zip/zip_entry_name.h"
#include "zip/zip_format.h"
#include "zip/zip_source.h"

namespace corvane {
namespace {

using namespace zip_format;

// Size of the read buffer and of the deflate output buffer, so streaming an entry uses fixed
// memory whatever the file size.
constexpr size_t kChunk = 64 * 1024;
// APPNOTE 6.3 on Windows NTFS: attributes mean no Unix mode bits, and Info-ZIP unzip does not
// put the names through its MS-DOS code page conversion as it does for a FAT host.
constexpr uint16_t kVersionMadeBy = 10 << 8 | 63;
// Version needed to extract, in tens and units: 1.0 for stored, 2.0 for deflate and 4.5 for ZIP64
// fields.
constexpr uint16_t kVersionStored = 10;
constexpr uint16_t kVersionDeflated = 20;
constexpr uint16_t kVersionZip64 = 45;
constexpr uint32_t kStampOf1980 = 0x00210000;  // 1 January 1980, 00:00, for files without a time
// 14 is the signature, version, flags, method and DOS stamp that LocalHeader writes ahead of the
// CRC.
constexpr size_t kLocalSizesOffset = 14;       // CRC-32, then compressed and uncompressed size

// Uses >= rather than >, because a 32-bit field holding kZip64Marker32 means the real value is in
// the ZIP64 extra, so the marker value itself must also move there.
bool Overflows32(uint64_t value) { return value >= kZip64Marker32; }

// Deflate's worst case stays below this bound, so a file this small never needs ZIP64 sizes.
bool MayNeedZip64Sizes(uint64_t size) { return Overflows32(size + (size >> 11) + 64); }

// The view points into the string's own bytes, so it is valid only while that string lives; each
// caller passes it on within the same expression or while the string is in scope.
std::span<const uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A raw-deflate encoder (no zlib wrapper), ended when it goes out of scope.
class RawDeflater {
public:
  // A negative window size gives raw deflate with no zlib header or Adler-32 trailer, which is the
  // form ZIP data takes. If init fails, ready_ stays false and the destructor skips deflateEnd.
  explicit RawDeflater(int level) {
    ready_ = ::deflateInit2(&stream_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~RawDeflater() {
    if (ready_) ::deflateEnd(&stream_);
  }
  // A copy would end the same zlib state a second time.
  RawDeflater(const RawDeflater&) = delete;
  RawDeflater& operator=(const RawDeflater&) = delete;

  bool ready() const { return ready_; }
  z_stream& stream() { return stream_; }

private:
  z_stream stream_{};
  bool ready_ = false;
};

struct EntryContent {
  // crc32 with a null buffer returns zlib's starting CRC, which each chunk then extends.
  uint32_t crc32 = static_cast<uint32_t>(::crc32(0, nullptr, 0));
  uint64_t compressed_size = 0;
};

// Reads the whole source in chunks, handing each chunk (and whether it is the last) to take.
template <typename Take>
bool ReadChunks(ZipSource& source, Take take) {
  std::vector<uint8_t> buffer(kChunk);
  const uint64_t size = source.Size();
  uint64_t done = 0;
  // This is a do-while so an empty source still yields one empty chunk flagged last.
  // DeflateContent needs that call to issue Z_FINISH and emit an empty deflate stream.
  do {
    // For a 150000-byte file the parts are 65536, 65536 and 18928, and only the third is flagged
    // last.
    const size_t part = static_cast<size_t>(std::min<uint64_t>(kChunk, size - done));
    const std::span<uint8_t> chunk(buffer.data(), part);
    if (!source.ReadAt(done, chunk)) return false;
    done += part;
    if (!take(std::span<const uint8_t>(chunk), done == size)) return false;
  } while (done < size);
  return true;
}

// Where an entry's content goes: the archive itself, or a buffer of a prepared entry.
using ContentSink = std::function<bool(std::span<const uint8_t>)>;

// Stored content passes through unchanged, so its compressed size ends up equal to the bytes read.
bool StoreContent(ZipSource& source, const ContentSink& out, EntryContent& content) {
  return ReadChunks(source, [&](std::span<const uint8_t> chunk, bool) {
    content.crc32 = static_cast<uint32_t>(::crc32(content.crc32, chunk.data(), static_cast<uInt>(chunk.size())));
    content.compressed_size += chunk.size();
    return out(chunk);
  });
}

bool DeflateContent(ZipSource& source, int level, const ContentSink& out, EntryContent& content) {
  // The deflater lives only for this entry, so its zlib state is ended on every return path.
  RawDeflater deflater(level);
  if (!deflater.ready()) return false;
  z_stream& stream = deflater.stream();
  std::vector<uint8_t> output(kChunk);
  return ReadChunks(source, [&](std::span<const uint8_t> chunk, bool last) {
    content.crc32 = static_cast<uint32_t>(::crc32(content.crc32, chunk.data(), static_cast<uInt>(chunk.size())));
    // The const_cast is needed only because zlib's next_in is not const; deflate reads through it.
    stream.next_in = const_cast<Bytef*>(chunk.data());
    stream.avail_in = static_cast<uInt>(chunk.size());
    // Z_NO_FLUSH lets zlib hold input back across chunks; only the last chunk finishes the stream.
    const int flush = last ? Z_FINISH : Z_NO_FLUSH;
    int status = Z_OK;
    // Output is drained while each call fills the whole buffer, which means zlib may still have
    // more pending. On the last chunk draining continues until Z_STREAM_END, since finishing can
    // take several full buffers.
    do {
      stream.next_out = output.data();
      stream.avail_out = static_cast<uInt>(output.size());
      status = ::deflate(&stream, flush);
      if (status == Z_STREAM_ERROR) return false;
      const size_t produced = output.size() - stream.avail_out;
      content.compressed_size += produced;
      if (!out(std::span<const uint8_t>(output.data(), produced))) return false;
    } while (stream.avail_out == 0 || (last && status != Z_STREAM_END));
    return true;
  });
}

// Any method code other than kMethodDeflated is written stored.
bool ContentOf(ZipSource& source, uint16_t method, int level, const ContentSink& out, EntryContent& content) {
  return method == kMethodDeflated ? DeflateContent(source, level, out, content) : StoreContent(source, out, content);
}

// CRC-32 and sizes are 0 while the content is still to be written; they are filled in after it.
std::string LocalHeader(const std::string& name, uint16_t method, uint32_t dos_stamp, bool zip64, uint32_t crc32,
                        uint64_t compressed_size, uint64_t uncompressed_size) {
  std::string header;
  PutU32(header, kLocalHeaderSignature);
  // ZIP64 outranks the method when choosing the version needed.
  PutU16(header, zip64 ? kVersionZip64 : method == kMethodDeflated ? kVersionDeflated : kVersionStored);
  // The UTF-8 flag is always set, matching the UTF-8 names that NewRecord stores.
  PutU16(header, kFlagUtf8Name);
  PutU16(header, method);
  PutU32(header, dos_stamp);
  PutU32(header, crc32);
  // With ZIP64, both 32-bit size fields hold the marker and the real sizes go in the extra block
  // below.
  PutU32(header, zip64 ? kZip64Marker32 : static_cast<uint32_t>(compressed_size));
  PutU32(header, zip64 ? kZip64Marker32 : static_cast<uint32_t>(uncompressed_size));
  PutU16(header, static_cast<uint16_t>(name.size()));
  // 20 bytes is the extra block: a 2-byte ID, a 2-byte length and two 8-byte sizes.
  PutU16(header, zip64 ? 20 : 0);
  header += name;
  if (zip64) {
    PutU16(header, kZip64ExtraId);
    PutU16(header, 16);
    // The uncompressed size comes first, as the ZIP64 extra field orders them; WriteEntry later
    // patches this pair in place.
    PutU64(header, uncompressed_size);
    PutU64(header, compressed_size);
  }
  return header;
}

}  // namespace

// The constructor is private, so this is the only way to get a writer; it returns null if the
// replacement file cannot be created.
std::unique_ptr<ZipWriter> ZipWriter::Create(std::string_view archive_path, const Options& options) {
  std::unique_ptr<ReplacementFile> out = ReplacementFile::Create(archive_path);
  if (!out) return nullptr;
  return std::unique_ptr<ZipWriter>(new ZipWriter(std::move(out), options));
}

std::optional<ZipWriter::DirectoryRecord> ZipWriter::NewRecord(std::string_view source_path,
                                                               std::string_view entry_name, ZipMethod method) {
  const std::optional<std::string> name = EncodeEntryName(entry_name);
  // Names over kMaxZipNameBytes are refused here, because the headers later store the name length
  // in a 16-bit field.
  if (!name || name->size() > kMaxZipNameBytes) return std::nullopt;
  DirectoryRecord record;
  record.name = *name;
  switch (method) {
    case ZipMethod::kStored:
      record.method = kMethodStored;
      break;
    case ZipMethod::kDeflated:
      record.method = kMethodDeflated;
      break;
  }
  const int32_t stamp = FileModificationStamp(source_path);
  // A stamp of -1 marks a file without a time and gets the 1980 stamp; any other value is stored
  // as the DOS stamp as it is.
  record.dos_stamp = stamp == -1 ? kStampOf1980 : static_cast<uint32_t>(stamp);
  return record;
}

bool ZipWriter::AddFile(std::string_view source_path, std::string_view entry_name, ZipMethod method) {
  // Once a failed entry has spoiled the archive, or the entry limit is reached, nothing more is
  // added.
  if (spoiled_ || records_.size() >= kMaxZipEntries) return false;
  std::optional<DirectoryRecord> record = NewRecord(source_path, entry_name, method);
  if (!record || !WriteEntry(source_path, *record)) return false;
  // The record joins the directory only after its entry is fully written.
  records_.push_back(std::move(*record));
  return true;
}

std::optional<ZipWriter::PreparedEntry> ZipWriter::Prepare(std::string_view source_path, std::string_view entry_name,
                                                           ZipMethod method, uint64_t size_limit) const {
  // Prepare touches only NewRecord, a fresh source and options_, never out_ or records_; this is
  // what lets it run beside AddFile or AddPrepared.
  const std::optional<DirectoryRecord> record = NewRecord(source_path, entry_name, method);
  if (!record) return std::nullopt;
  const std::unique_ptr<ZipFileSource> source = ZipFileSource::Open(source_path);
  // size_limit bounds the memory that entry.data will take.
  if (!source || source->Size() > size_limit) return std::nullopt;
  PreparedEntry entry{record->name, record->method, record->dos_stamp, 0, source->Size(), {}};
  // Stored data is exactly the file size, so a single reservation avoids regrowth; the deflated
  // size is unknown until the data is compressed.
  if (entry.method == kMethodStored) entry.data.reserve(static_cast<size_t>(source->Size()));
  const auto keep = [&entry](std::span<const uint8_t> bytes) {
    entry.data.insert(entry.data.end(), bytes.begin(), bytes.end());
    return true;
  };
  EntryContent content;
  if (!ContentOf(*source, entry.method, options_.level, keep, content)) return std::nullopt;
  // The compressed size is entry.data.size(), so only the CRC needs copying.
  entry.crc32 = content.crc32;
  return entry;
}

bool ZipWriter::AddPrepared(const PreparedEntry& entry) {
  if (spoiled_ || records_.size() >= kMaxZipEntries) return false;
  DirectoryRecord record;
  record.name = entry.name;
  record.method = entry.method;
  record.dos_stamp = entry.dos_stamp;
  record.crc32 = entry.crc32;
  record.compressed_size = entry.data.size();
  // BeginEntry records the offset and decides ZIP64 from the uncompressed size just as WriteEntry
  // does, so both paths produce the same header.
  BeginEntry(record, entry.uncompressed_size);
  // This check comes before spoiled_ is set and before any byte is written, so a refusal here
  // leaves the archive usable.
  if (!record.zip64_local && Overflows32(record.compressed_size)) return false;
  // The flag stays set if either Append fails.
  spoiled_ = true;
  const std::string header = LocalHeader(record.name, record.method, record.dos_stamp, record.zip64_local,
                                         record.crc32, record.compressed_size, record.uncompressed_size);
  if (!out_->Append(AsBytes(header)) || !out_->Append(entry.data)) return false;
  spoiled_ = false;
  records_.push_back(std::move(record));
  return true;
}

// The record's place in the archive and whether its local header has ZIP64 sizes.
void ZipWriter::BeginEntry(DirectoryRecord& record, uint64_t uncompressed_size) {
  record.uncompressed_size = uncompressed_size;
  // ZIP64 is decided before any content exists, because the local header goes out first and its
  // layout cannot grow later. The bound in MayNeedZip64Sizes allows for deflate's growth.
  record.zip64_local = options_.always_zip64 || MayNeedZip64Sizes(uncompressed_size);
  // The current end of the file is where the local header will start.
  record.local_header_offset = out_->Size();
}

bool ZipWriter::WriteEntry(std::string_view source_path, DirectoryRecord& record) {
  const std::unique_ptr<ZipFileSource> source = ZipFileSource::Open(source_path);
  if (!source) return false;
  BeginEntry(record, source->Size());

  // From here on a failure leaves a partial entry behind.
  spoiled_ = true;
  // The CRC and sizes go out as zeros and are patched once the content is known.
  if (!out_->Append(AsBytes(LocalHeader(record.name, record.method, record.dos_stamp, record.zip64_local, 0, 0, 0)))) {
    return false;
  }
  const uint64_t data_start = out_->Size();
  EntryContent content;
  const ContentSink append = [this](std::span<const uint8_t> bytes) { return out_->Append(bytes); };
  // If the file grew by a different amount than the sink counted, the entry fails, since the
  // patched header would otherwise describe other data.
  if (!ContentOf(*source, record.method, options_.level, append, content) ||
      out_->Size() - data_start != content.compressed_size) {
    return false;
  }
  record.crc32 = content.crc32;
  record.compressed_size = content.compressed_size;
  // Without ZIP64 sizes in the local header, a compressed size at or past the marker cannot be
  // recorded. The entry fails and the archive stays spoiled.
  if (!record.zip64_local && Overflows32(record.compressed_size)) return false;

  std::string crc;
  PutU32(crc, record.crc32);
  if (!out_->Patch(record.local_header_offset + kLocalSizesOffset, AsBytes(crc))) return false;
  std::string sizes;
  if (record.zip64_local) {
    PutU64(sizes, record.uncompressed_size);
    PutU64(sizes, record.compressed_size);
    // The two 8-byte sizes are the last 16 bytes of the local extra block, which ends exactly
    // where the data starts.
    if (!out_->Patch(data_start - 16, AsBytes(sizes))) return false;
  } else {
    PutU32(sizes, static_cast<uint32_t>(record.compressed_size));
    PutU32(sizes, static_cast<uint32_t>(record.uncompressed_size));
    // The compressed size, then the uncompressed size, follow the CRC at byte offsets 18 and 22 of
    // the header.
    if (!out_->Patch(record.local_header_offset + kLocalSizesOffset + 4, AsBytes(sizes))) return false;
  }
  spoiled_ = false;
  return true;
}

bool ZipWriter::WriteCentralDirectory() {
  for (const DirectoryRecord& record : records_) {
    const bool all = options_.always_zip64;
    std::string extra;
    // Each value gets an 8-byte slot exactly when its 32-bit field below holds the marker, in the
    // order uncompressed, compressed, offset. For example, a 5 GB entry at offset 100 gets a
    // 16-byte extra holding both sizes, while its offset stays in the 32-bit field.
    if (all || Overflows32(record.uncompressed_size)) PutU64(extra, record.uncompressed_size);
    if (all || Overflows32(record.compressed_size)) PutU64(extra, record.compressed_size);
    if (all || Overflows32(record.local_header_offset)) PutU64(extra, record.local_header_offset);
    // An entry whose local header used ZIP64 claims version 4.5 here as well, even when no central
    // value overflows.
    const bool zip64 = !extra.empty() || record.zip64_local;
    const auto narrow = [&](uint64_t value) { return all || Overflows32(value) ? kZip64Marker32 : static_cast<uint32_t>(value); };

    std::string header;
    PutU32(header, kCentralHeaderSignature);
    PutU16(header, kVersionMadeBy);
    PutU16(header, zip64 ? kVersionZip64 : record.method == kMethodDeflated ? kVersionDeflated : kVersionStored);
    PutU16(header, kFlagUtf8Name);
    PutU16(header, record.method);
    PutU32(header, record.dos_stamp);
    PutU32(header, record.crc32);
    PutU32(header, narrow(record.compressed_size));
    PutU32(header, narrow(record.uncompressed_size));
    PutU16(header, static_cast<uint16_t>(record.name.size()));
    // The extra length counts the 4-byte ID and length header plus the slots.
    PutU16(header, static_cast<uint16_t>(extra.empty() ? 0 : extra.size() + 4));
    PutU16(header, 0);  // comment
    PutU16(header, 0);  // first disk
    PutU16(header, 0);  // internal attributes
    PutU32(header, 0);  // external attributes
    PutU32(header, narrow(record.local_header_offset));
    header += record.name;
    if (!extra.empty()) {
      PutU16(header, kZip64ExtraId);
      PutU16(header, static_cast<uint16_t>(extra.size()));
      header += extra;
    }
    if (!out_->Append(AsBytes(header))) return false;
  }
  return true;
}

bool ZipWriter::WriteEndRecords(uint64_t directory_offset, uint64_t directory_size) {
  const uint64_t count = records_.size();
  const bool all = options_.always_zip64;
  // A count of kZip64Marker16 or more needs the ZIP64 end record, just as a 32-bit value at its
  // marker does.
  const bool count_overflows = all || count >= kZip64Marker16;
  const bool size_overflows = all || Overflows32(directory_size);
  const bool offset_overflows = all || Overflows32(directory_offset);
  std::string records;
  if (count_overflows || size_overflows || offset_overflows) {
    // The ZIP64 end record starts right after the central directory, and the locator written after
    // it points back to this offset.
    const uint64_t zip64_end_offset = out_->Size();
    PutU32(records, kZip64EndRecordSignature);
    // The record's size field leaves out the 4-byte signature and the 8-byte size field itself.
    PutU64(records, kZip64EndRecordSize - 12);
    PutU16(records, kVersionZip64);
    PutU16(records, kVersionZip64);
    PutU32(records, 0);  // this disk
    PutU32(records, 0);  // disk of the directory
    PutU64(records, count);
    PutU64(records, count);
    PutU64(records, directory_size);
    PutU64(records, directory_offset);
    PutU32(records, kZip64LocatorSignature);
    PutU32(records, 0);  // disk of the ZIP64 end record
    PutU64(records, zip64_end_offset);
    PutU32(records, 1);  // number of disks
  }
  // The classic end record is always written, with markers in the fields whose real values are in
  // the ZIP64 record.
  const uint16_t narrow_count = count_overflows ? kZip64Marker16 : static_cast<uint16_t>(count);
  PutU32(records, kEndRecordSignature);
  PutU16(records, 0);
  PutU16(records, 0);
  PutU16(records, narrow_count);
  PutU16(records, narrow_count);
  PutU32(records, size_overflows ? kZip64Marker32 : static_cast<uint32_t>(directory_size));
  PutU32(records, offset_overflows ? kZip64Marker32 : static_cast<uint32_t>(directory_offset));
  PutU16(records, 0);  // comment
  return out_->Append(AsBytes(records));
}

bool ZipWriter::Finish() {
  // A spoiled archive, or one already finished, is refused.
  if (spoiled_ || !out_) return false;
  // The directory starts where the last entry ended, and its size is how far the file grows while
  // the directory is written.
  const uint64_t directory_offset = out_->Size();
  if (!WriteCentralDirectory()) return false;
  if (!WriteEndRecords(directory_offset, out_->Size() - directory_offset)) return false;
  const bool committed = out_->Commit();
  // out_ is dropped whether or not Commit succeeded, so a later Finish returns false.
  out_.reset();
  return committed;
}

}  // namespace corvane
