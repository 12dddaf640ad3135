#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "zip/zip_entry.h"
#include "zip/zip_source.h"

namespace corvane {

// Limits on what a central directory may ask of memory before it is read.
inline constexpr uint64_t kMaxZipEntries = 1 << 20;
inline constexpr uint64_t kMaxZipDirectoryBytes = 128ull << 20;
inline constexpr size_t kMaxZipNameBytes = 4096;

// Reads the end record (and the ZIP64 end record when a locator points at one) and every
// central directory entry. Nothing when the directory is missing, inconsistent with the file's
// size, spread over several disks, or over the limits above.
std::optional<std::vector<ZipEntry>> ReadZipDirectory(ZipSource& source);

}  // namespace corvane
