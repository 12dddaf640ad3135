#pragma once

#include <string>
#include <vector>

namespace corvane::tool {

// "corvane update [DIR] [--zone ID]": brings the installation in DIR up to date as the launcher
// window does, without a display.
int RunUpdateCommand(const std::vector<std::string>& args);

}  // namespace corvane::tool
