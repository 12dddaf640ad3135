#pragma once

#include <cstdint>
#include <vector>

#include "net/http/download_chunk.h"

namespace corvane::test {

// Sorted, with adjacent and overlapping ranges joined.
std::vector<TDownloadRange> Joined(std::vector<TDownloadRange> ranges);
int64_t TotalSize(const std::vector<TDownloadRange>& ranges);

}  // namespace corvane::test
