#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zip/zip_writer.h"

namespace corvane {

// One file of an archive written side by side.
struct PackageItem {
  std::string path;  // the program path of the file
  std::string name;  // the entry's name
  ZipMethod method = ZipMethod::kDeflated;
  uint64_t size = 0;  // as the file was found, to plan the memory it takes
};

// Files larger than this are compressed by the writing thread in their turn, not into memory.
inline constexpr uint64_t kPreparedEntryLimit = 8 * 1024 * 1024;
// Files compressed ahead of the writing hold about this much memory at most.
inline constexpr uint64_t kPreparedAheadBytes = 32 * 1024 * 1024;

// Adds the items to the archive in their order, with exactly the bytes that adding them one by
// one with AddFile gives. Up to `workers` threads compress the items ahead of the writing; added
// is told each item's index once it is in the archive, in order, on the calling thread. Returns
// the index of the first item that could not be added, or the item count when all were.
size_t AddSideBySide(ZipWriter& writer, const std::vector<PackageItem>& items, unsigned workers,
                     const std::function<void(size_t index)>& added);

}  // namespace corvane
