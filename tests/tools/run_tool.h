#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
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

// The tool started in the background, its output in scratch + "bg-out.txt" and "bg-err.txt".
// Killed when dropped while it runs.
class BackgroundTool {
public:
  BackgroundTool(const std::vector<std::string>& arguments, const std::string& scratch);
  ~BackgroundTool();
  BackgroundTool(const BackgroundTool&) = delete;
  BackgroundTool& operator=(const BackgroundTool&) = delete;

  void Signal(int signal_number) const;
  // The exit status, or -1 when it ended by a signal or did not end within limit.
  int Wait(std::chrono::seconds limit);
  // True once it has ended; then Wait answers at once.
  bool HasEnded();

private:
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

}  // namespace corvane::test
