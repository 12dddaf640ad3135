#include "update/progress_scale.h"

#include <algorithm>

namespace corvane {

ProgressParams ScaledProgress(int64_t position, int64_t maximum) {
  constexpr uint64_t kLimit = 0x7FFFFFFF;
  const uint64_t p = static_cast<uint64_t>(std::max<int64_t>(position, 0));
  const uint64_t m = static_cast<uint64_t>(std::max<int64_t>(maximum, 0));
  // The larger one decides, so a position past its maximum still fits and still shows full.
  int shift = 0;
  while ((std::max(p, m) >> shift) > kLimit) ++shift;
  return {static_cast<uint32_t>(p >> shift), static_cast<uint32_t>(m >> shift)};
}

}  // namespace corvane
