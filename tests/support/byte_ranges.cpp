/*
 * Sorts and merges lists of download byte ranges and sums their sizes, for network tests.
 */
#include "support/byte_ranges.h"

#include <algorithm>

namespace corvane::test {

std::vector<TDownloadRange> Joined(std::vector<TDownloadRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const TDownloadRange& a, const TDownloadRange& b) { return a.First < b.First; });
  std::vector<TDownloadRange> joined;
  for (const TDownloadRange& range : ranges) {
    // Bounds are inclusive, so [0,9] and [10,19] touch and join into [0,19]. max keeps [0,9]
    // intact when [3,5] lies inside it.
    if (!joined.empty() && range.First <= joined.back().Last + 1) {
      joined.back().Last = std::max(joined.back().Last, range.Last);
    } else {
      joined.push_back(range);
    }
  }
  return joined;
}

int64_t TotalSize(const std::vector<TDownloadRange>& ranges) {
  int64_t total = 0;
  // Overlapping ranges are counted twice unless Joined runs first.
  for (const TDownloadRange& range : ranges) total += range.Size();
  return total;
}

}  // namespace corvane::test
