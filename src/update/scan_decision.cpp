#include "update/scan_decision.h"

#include <limits>

namespace corvane {

ScanDecision DecideScan(int64_t valid_bytes, int64_t all_bytes, int64_t need_bytes) {
  int64_t ten_valid = 0;
  // On overflow, 10 x valid lies beyond every 64-bit value on the side of its sign.
  const bool below = __builtin_mul_overflow(valid_bytes, int64_t{10}, &ten_valid) ? valid_bytes < 0
                                                                                  : ten_valid < all_bytes;
  if (below) return ScanDecision::FullPackage;
  if (need_bytes > 0) return ScanDecision::SingleFiles;
  return ScanDecision::UpToDate;
}

int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace corvane
