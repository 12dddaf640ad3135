#pragma once

#include <chrono>
#include <memory>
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
// takes the files that catch its output.
ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& scratch_folder);

// The tool started in the background, its output in scratch + "bg-out.txt" and "bg-err.txt".
// Killed when dropped while it runs.
class BackgroundTool {
public:
  BackgroundTool(const std::vector<std::string>& arguments, const std::string& scratch);
  ~BackgroundTool();
  BackgroundTool(const BackgroundTool&) = delete;
  BackgroundTool& operator=(const BackgroundTool&) = delete;

  bool Started() const { return process_ != nullptr; }
  // Asks it to stop as Ctrl-C in its terminal does (SIGINT; the console's Ctrl-C on Windows).
  void Interrupt();
  // Ends it at once, as a crash or a power cut would.
  void Kill();
  // The exit status, or -1 when it was killed or did not end within limit.
  int Wait(std::chrono::seconds limit);
  // True once it has ended; then Wait answers at once.
  bool HasEnded();

private:
  // The system's side of the started program.
  struct Process;
  std::unique_ptr<Process> process_;
  std::optional<int> exit_code_;
};

}  // namespace corvane::test
