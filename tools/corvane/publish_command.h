#pragma once

#include <string>
#include <vector>

namespace corvane::tool {

// "corvane publish SOURCE OUT [--zip-min BYTES] [--package]".
int RunPublishCommand(const std::vector<std::string>& args);

}  // namespace corvane::tool
