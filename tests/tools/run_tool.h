#pragma once

#include <string>
#include <vector>

namespace corvane::test {

struct ToolRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs the built corvane tool with the arguments and collects what it prints. scratch_folder
// takes the file that catches its error output.
ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& scratch_folder);

}  // namespace corvane::test
