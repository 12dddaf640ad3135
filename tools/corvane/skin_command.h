#pragma once

#include <string>
#include <vector>

namespace corvane::tool {

// "corvane skin unpack LIBRARY FOLDER | pack FOLDER LIBRARY [--base LIBRARY] | preview LIBRARY OUT.png".
int RunSkinCommand(const std::vector<std::string>& args);

}  // namespace corvane::tool
