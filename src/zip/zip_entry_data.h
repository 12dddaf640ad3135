#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "zip/zip_entry.h"
#include "zip/zip_source.h"

namespace corvane {

enum class EntryDataResult { kOk, kCorrupt, kTruncated, kChecksumMismatch, kWriteFailed };

// Receives the entry's content piece by piece; false stops the copy.
using EntryDataSink = std::function<bool(std::span<const uint8_t> piece)>;
// Told the number of content bytes delivered so far, after each piece.
using EntryDataProgress = std::function<void(uint64_t delivered)>;

// Streams a stored or deflated entry whose compressed bytes start at data_start, checking them
// against the entry's sizes and CRC-32. Memory stays at two fixed buffers whatever the sizes.
// The sink may have received content before a failure is found; the caller discards it then.
EntryDataResult CopyEntryData(ZipSource& source, uint64_t data_start, const ZipEntry& entry,
                              const EntryDataSink& sink, const EntryDataProgress& progress);

}  // namespace corvane
