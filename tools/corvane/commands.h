#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::tool {

// Exit codes of every subcommand.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct Command {
  std::string_view name;
  std::string_view usage;    // arguments after the name
  std::string_view summary;  // one line
  int (*run)(const std::vector<std::string>& args);
};

// Every subcommand of the tool, in the order "corvane help" lists them.
const std::vector<Command>& AllCommands();

}  // namespace corvane::tool
