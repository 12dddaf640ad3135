#pragma once

#include <string>
#include <vector>

namespace corvane::tool {

// "corvane download URL [DIR] [--connections N] [--expected-size BYTES] [--address A ...]": one
// file over several connections, resumable, driven as the update engine drives it.
int RunDownloadCommand(const std::vector<std::string>& args);

}  // namespace corvane::tool
