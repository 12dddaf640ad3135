#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_handle.h"

namespace corvane {

// A process id of the system, wide enough for every system's ids.
using ProcessId = int64_t;

// A started program. The owner may poll it for its end; once it has ended it is reaped.
class ChildProcess {
public:
  ChildProcess() = default;
  ChildProcess(ProcessId pid, SystemHandle handle) : pid_(pid), handle_(std::move(handle)) {}
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Does not end the program; a program still running is left to run.
  ~ChildProcess();

  bool Started() const { return pid_ > 0; }
  ProcessId Pid() const { return pid_; }
  // True once the program has ended (also for one that never started).
  bool HasEnded();
  // Ends the program at once, giving it no chance to clean up, as a crash or a power cut would.
  bool Kill();
  // Waits up to timeout_ms for the end; true when it has ended.
  bool WaitForEnd(uint32_t timeout_ms);
  // The exit code once ended: the program's status, or 128 + signal number.
  std::optional<int> ExitCode() const { return exit_code_; }

private:
  ProcessId pid_ = -1;
  // The system's handle of the process where waiting needs one (Windows); none elsewhere.
  SystemHandle handle_;
  std::optional<int> exit_code_;
};

// Starts path with the arguments text; the working folder is the folder of path. The program
// receives "path" or "path arguments" split into arguments by the usual Windows command-line
// rules (blanks separate, quotes group). The result has Started() false when it could not start.
ChildProcess StartProgram(std::string_view path, std::string_view arguments);

// Starts path with each element of arguments as one argument of the program, however it is
// written: blanks, tabs and quotes in a value never split it or add to it (where programs take
// one command line, it is written by JoinCommandLine). The working folder is the folder of
// path; path is never split. When it cannot start, error (if given) says why.
ChildProcess StartProgram(std::string_view path, const std::vector<std::string>& arguments, std::string* error);

// A command line that SplitCommandLine gives back as exactly these arguments: a value with a
// blank, a tab or a quote, or an empty one, is quoted by the C runtime's rules; any other value
// is written as it is. The first element is the program path, quoted when it holds a blank.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

// Splits a command line as a Windows program's C runtime does.
std::vector<std::string> SplitCommandLine(std::string_view command_line);

// Ends every process whose executable is the file name in folder: the name compared without
// regard to ASCII case, the folder as the system names it (on Windows without regard to ASCII case
// or to "/" and "\\"). A program of that name in another folder, a player's own, is left running.
// Never the calling process itself. Failures are ignored.
void KillProcessesByName(std::string_view folder, std::string_view name);

// Whether a process with that id exists and has not ended (a zombie has ended). A process of
// another user counts as running.
bool ProcessIsRunning(ProcessId pid);
ProcessId OwnProcessId();

// The full path of the running executable, and its file name.
std::string OwnExecutablePath();
std::string OwnName();

}  // namespace corvane
