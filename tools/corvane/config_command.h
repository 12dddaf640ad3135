#pragma once

#include <string>
#include <vector>

namespace corvane::tool {

// "corvane config pack SERVERS.json CONFIG.dat" and "corvane config show CONFIG.dat".
int RunConfigCommand(const std::vector<std::string>& args);

}  // namespace corvane::tool
