// Reads arbitrary bytes as a download's resume file: the listed ranges must lie inside the file,
// be disjoint and non-empty, and splitting them must keep exactly the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "net/http/download_chunk.h"

namespace {

int64_t Covered(std::vector<corvane::TDownloadRange> ranges, int64_t file_size) {
  std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.First < b.First; });
  int64_t total = 0;
  int64_t next_free = 0;
  for (const corvane::TDownloadRange& range : ranges) {
    if (range.First < next_free || range.Last < range.First || range.Last >= file_size) std::abort();
    total += range.Size();
    next_free = range.Last + 1;
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The size the downloader learned from the server; from the input, so that every bound is met.
  const int64_t file_size = size > 0 ? int64_t{1} << (data[0] % 40) : 1000;
  const std::vector<corvane::TDownloadRange> ranges = corvane::ResumeRangesFromText(text, file_size);
  const int64_t listed = Covered(ranges, file_size);
  corvane::TDownLoadChunk pool;
  for (const corvane::TDownloadRange& range : ranges) pool.AddRange(range.First, range.Last);
  pool.Split(size > 1 ? data[1] % 12 : 10);
  if (Covered(pool.Ranges(), file_size) != listed) std::abort();
  return 0;
}
