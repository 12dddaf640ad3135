#pragma once

#include <string>
#include <vector>

namespace corvane::tool {

// "corvane dns SERVER HOST [--port N] [--type T]": one DNS query over UDP to SERVER.
int RunDnsCommand(const std::vector<std::string>& args);

}  // namespace corvane::tool
