/*
 * Copies one archive entry's data, stored or deflated, from a ZipSource into the caller's sink.
 * CopyEntryData picks the copy by method. Both copies read the compressed bytes in chunks and pass
 * each output piece through CheckedSink, which refuses output beyond the declared uncompressed
 * size, updates the CRC-32 and reports progress. At the end CheckedSink checks both size and
 * checksum; any other method is reported as corrupt.
 */
#include "zip/zip_entry_data.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "zip/zip_format.h"

namespace corvane {
namespace {

constexpr size_t kChunk = 64 * 1024;

// Counts delivered bytes and their CRC-32, refusing more than the entry declares.
class CheckedSink {
public:
  CheckedSink(const ZipEntry& entry, const EntryDataSink& sink, const EntryDataProgress& progress)
      : entry_(entry), sink_(sink), progress_(progress) {}

  EntryDataResult Deliver(std::span<const uint8_t> piece) {
    // Compared against what is left, so the test cannot overflow; delivered_ never passes the
    // declared size, so the difference does not wrap.
    if (piece.size() > entry_.uncompressed_size - delivered_) return EntryDataResult::kCorrupt;
    crc_ = static_cast<uint32_t>(::crc32(crc_, piece.data(), static_cast<uInt>(piece.size())));
    if (!sink_(piece)) return EntryDataResult::kWriteFailed;
    delivered_ += piece.size();
    // The delivered count and progress advance only after the sink has accepted the piece.
    progress_(delivered_);
    return EntryDataResult::kOk;
  }

  EntryDataResult Finish() const {
    // Short output is corrupt whatever its CRC; only the full size reaches the checksum test.
    if (delivered_ != entry_.uncompressed_size) return EntryDataResult::kCorrupt;
    return crc_ == entry_.crc32 ? EntryDataResult::kOk : EntryDataResult::kChecksumMismatch;
  }

private:
  const ZipEntry& entry_;
  const EntryDataSink& sink_;
  const EntryDataProgress& progress_;
  uint64_t delivered_ = 0;
  // zlib's starting value, so the running CRC begins as that of empty data.
  uint32_t crc_ = static_cast<uint32_t>(::crc32(0, nullptr, 0));
};

EntryDataResult CopyStored(ZipSource& source, uint64_t data_start, const ZipEntry& entry, CheckedSink& out) {
  // Stored data must be exactly as long as its uncompressed size.
  if (entry.compressed_size != entry.uncompressed_size) return EntryDataResult::kCorrupt;
  std::vector<uint8_t> buffer(kChunk);
  for (uint64_t done = 0; done < entry.compressed_size;) {
    const size_t part = static_cast<size_t>(std::min<uint64_t>(kChunk, entry.compressed_size - done));
    const std::span<uint8_t> piece(buffer.data(), part);
    // A failed read is reported as truncation.
    if (!source.ReadAt(data_start + done, piece)) return EntryDataResult::kTruncated;
    if (const EntryDataResult result = out.Deliver(piece); result != EntryDataResult::kOk) return result;
    done += part;
  }
  return out.Finish();
}

// A raw-deflate decoder (no zlib or gzip wrapper), ended when it goes out of scope.
class RawInflater {
public:
  // Negative window bits select raw deflate with the largest window.
  RawInflater() { ready_ = ::inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  ~RawInflater() {
    if (ready_) ::inflateEnd(&stream_);
  }
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;

  bool ready() const { return ready_; }
  z_stream& stream() { return stream_; }

private:
  z_stream stream_{};
  bool ready_ = false;
};

EntryDataResult CopyDeflated(ZipSource& source, uint64_t data_start, const ZipEntry& entry, CheckedSink& out) {
  RawInflater inflater;
  if (!inflater.ready()) return EntryDataResult::kCorrupt;
  z_stream& stream = inflater.stream();
  std::vector<uint8_t> input(kChunk);
  std::vector<uint8_t> output(kChunk);
  uint64_t read = 0;
  for (;;) {
    // Input is refilled only after zlib has used all of it, and never past the compressed size, so
    // no bytes beyond the entry's data are read.
    if (stream.avail_in == 0 && read < entry.compressed_size) {
      const size_t part = static_cast<size_t>(std::min<uint64_t>(kChunk, entry.compressed_size - read));
      if (!source.ReadAt(data_start + read, std::span<uint8_t>(input.data(), part))) return EntryDataResult::kTruncated;
      read += part;
      stream.next_in = input.data();
      stream.avail_in = static_cast<uInt>(part);
    }
    // Output space is reset each round because every piece produced so far has already been
    // delivered.
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    const int status = ::inflate(&stream, Z_NO_FLUSH);
    const size_t produced = output.size() - stream.avail_out;
    if (produced > 0) {
      const EntryDataResult result = out.Deliver(std::span<const uint8_t>(output.data(), produced));
      if (result != EntryDataResult::kOk) return result;
    }
    if (status == Z_STREAM_END) return out.Finish();
    // All the entry's bytes used without the stream's end: the data was cut short.
    if (status == Z_BUF_ERROR && read == entry.compressed_size && stream.avail_in == 0) return EntryDataResult::kTruncated;
    // Z_OK goes round again; every other status not handled above ends the copy as corrupt.
    if (status != Z_OK) return EntryDataResult::kCorrupt;
  }
}

}  // namespace

EntryDataResult CopyEntryData(ZipSource& source, uint64_t data_start, const ZipEntry& entry,
                              const EntryDataSink& sink, const EntryDataProgress& progress) {
  CheckedSink out(entry, sink, progress);
  if (entry.method == zip_format::kMethodStored) return CopyStored(source, data_start, entry, out);
  if (entry.method == zip_format::kMethodDeflated) return CopyDeflated(source, data_start, entry, out);
  return EntryDataResult::kCorrupt;
}

}  // namespace corvane
