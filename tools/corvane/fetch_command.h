#pragma once

#include <string>
#include <vector>

namespace corvane::tool {

// "corvane fetch URL [--address A] [--output FILE]": one document fetch as the launcher makes it.
int RunFetchCommand(const std::vector<std::string>& args);

}  // namespace corvane::tool
