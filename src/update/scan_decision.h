#pragma once

#include <cstdint>

namespace corvane {

// What a scan of the manifest advises.
enum class ScanDecision : int32_t { UpToDate = 0, SingleFiles = 1, FullPackage = 2 };

// FullPackage when less than a tenth of all bytes is valid (10 x valid < all); else SingleFiles
// when bytes are needed; else UpToDate. Exact for every 64-bit value.
ScanDecision DecideScan(int64_t valid_bytes, int64_t all_bytes, int64_t need_bytes);

// a + b, held at the limits of the type instead of overflowing.
int64_t SaturatingAdd(int64_t a, int64_t b);

}  // namespace corvane
