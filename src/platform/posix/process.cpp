/*
 * Starts programs, reaps them, kills processes by their executable file and tells whether a
 * process id is alive, using fork/exec, waitpid and the /proc file system. Spawn forks a child
 * that reports a failed chdir or exec through a close-on-exec pipe, and hands the caller a
 * ChildProcess only when the exec went through. ChildProcess polls waitpid without blocking and
 * caches the exit code, so HasEnded, WaitForEnd, Kill and the destructor all read the same state.
 * Names given to the system pass through NativePath or AnsiToUtf8, and names returned pass through
 * Utf8ToAnsi.
 */
#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/codepage.h"
#include "platform/fs.h"
#include "platform/ini_document.h"
#include "platform/posix/unique_fd.h"

namespace corvane {
namespace {

// A program killed by SIGKILL (9) reads 137; any other status, such as a stop, gives -1.
int ExitCodeFromStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string ReadLink(const std::string& link) {
  char buffer[PATH_MAX];
  // readlink writes no terminator, so the returned length bounds the string; a failure gives an
  // empty string.
  const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
  return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

// The executable path of a process; a program whose file was replaced reads "... (deleted)".
std::string ExecutableOf(pid_t pid) {
  // Unreadable links, such as those of processes the caller may not inspect, give an empty path.
  std::string path = ReadLink("/proc/" + std::to_string(pid) + "/exe");
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return Utf8ToAnsi(path);
}

// A lone root survives: "/a/b//" gives "/a/b", while "/" stays "/".
std::string_view WithoutLastSlash(std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return folder;
}

// The folder as the system names a running program's: links and dots resolved.
std::string ResolvedFolder(std::string_view folder) {
  // realpath allocates with malloc, hence the free below, which also accepts the null of a
  // failure.
  char* resolved = ::realpath(NativePath(folder).c_str(), nullptr);
  // A folder that does not resolve, such as a missing one, is compared as written.
  const std::string path = resolved ? Utf8ToAnsi(resolved) : std::string(folder);
  std::free(resolved);
  return std::string(WithoutLastSlash(path));
}

}  // namespace

// The moved-from object keeps pid -1, so its destructor leaves the process alone.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      handle_(std::move(other.handle_)),
      exit_code_(std::exchange(other.exit_code_, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    pid_ = std::exchange(other.pid_, -1);
    handle_ = std::move(other.handle_);
    exit_code_ = std::exchange(other.exit_code_, std::nullopt);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  // Reaps a program that has already ended, so no zombie lingers; one still running is not waited
  // for.
  if (pid_ > 0) HasEnded();
}

// False once the end was seen, so a reaped pid that may now name another process is never
// signalled.
bool ChildProcess::Kill() { return pid_ > 0 && !exit_code_ && ::kill(pid_, SIGKILL) == 0; }

bool ChildProcess::HasEnded() {
  if (pid_ <= 0 || exit_code_) return true;
  int status = 0;
  // WNOHANG gives 0 while the child runs, which falls through to false.
  const pid_t result = ::waitpid(pid_, &status, WNOHANG);
  if (result == pid_) {
    exit_code_ = ExitCodeFromStatus(status);
    return true;
  }
  // ECHILD means there is no child left to wait for, so it counts as ended with no exit code;
  // other errors, such as EINTR, give false.
  return result < 0 && errno == ECHILD;
}

bool ChildProcess::WaitForEnd(uint32_t timeout_ms) {
  // A timeout of 0 still checks once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!HasEnded()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

namespace {

// Runs program (native) in folder (native; empty: this one) with argv (UTF-8). The child reports
// a failed start through a pipe; a successful exec closes it unwritten. 0: started.
int Spawn(const std::string& program, const std::string& folder, std::vector<std::string> args, ChildProcess& child) {
  std::vector<char*> argv;
  // args is taken by value so data() yields writable pointers that live until the exec, as execv's
  // char* array needs.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int fds[2];
  // Close-on-exec: a child that execs drops its write end unwritten, which the parent reads as end
  // of file.
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  UniqueFd read_end(fds[0]), write_end(fds[1]);
  const pid_t pid = ::fork();
  if (pid < 0) return errno;
  if (pid == 0) {
    ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);  // no handle inheritance
    int error = 0;
    // A chdir failure skips the exec and is reported the same way.
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) error = errno;
    if (error == 0) {
      ::execv(program.c_str(), argv.data());
      error = errno;
    }
    [[maybe_unused]] const ssize_t ignored = ::write(write_end.get(), &error, sizeof error);
    ::_exit(127);
  }
  // The parent must drop its copy of the write end, or the read below would never see end of file.
  write_end.reset();
  int child_error = 0;
  ssize_t got;
  do {
    // Returns 0 bytes once the child has exec'd, or the child's errno when it failed.
    got = ::read(read_end.get(), &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  ChildProcess started(pid, SystemHandle());
  if (got > 0) {
    // The failed child exits right after its report, so this wait is short and reaps it.
    started.WaitForEnd(UINT32_MAX);
    // A report of 0 still counts as failure, returned as EINVAL.
    return child_error != 0 ? child_error : EINVAL;
  }
  child = std::move(started);
  return 0;
}

}  // namespace

ChildProcess StartProgram(std::string_view path, std::string_view arguments) {
  std::string command_line(path);
  if (!arguments.empty()) command_line += " " + std::string(arguments);
  std::vector<std::string> args;
  // Path and arguments go through the same splitter; the program run is still path itself.
  for (const std::string& arg : SplitCommandLine(command_line)) args.push_back(AnsiToUtf8(arg));
  ChildProcess child;
  // The failure number is dropped; Started() on the result tells whether the program ran.
  Spawn(NativePath(path), NativePath(FolderOf(path)), std::move(args), child);
  return child;
}

ChildProcess StartProgram(std::string_view path, const std::vector<std::string>& arguments, std::string* error) {
  // argv[0] is path itself and each argument stays one element, so nothing is split or quoted.
  std::vector<std::string> args{AnsiToUtf8(path)};
  for (const std::string& arg : arguments) args.push_back(AnsiToUtf8(arg));
  ChildProcess child;
  const int failure = Spawn(NativePath(path), NativePath(FolderOf(path)), std::move(args), child);
  if (failure != 0 && error != nullptr) *error = std::strerror(failure);
  return child;
}


void KillProcessesByName(std::string_view folder, std::string_view name) {
  const std::string wanted_folder = ResolvedFolder(folder);
  DIR* proc = ::opendir("/proc");
  if (!proc) return;
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // The end check skips names like "self" or "12abc"; the caller itself is never killed.
    if (pid <= 0 || *end != '\0' || pid == self) continue;
    const std::string executable = ExecutableOf(static_cast<pid_t>(pid));
    if (executable.empty()) continue;
    // File name compared without ASCII case, folder exactly once trailing slashes are dropped.
    if (SameTextAscii(FileNameOf(executable), name) && WithoutLastSlash(FolderOf(executable)) == wanted_folder) {
      ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
  }
  ::closedir(proc);
}

bool ProcessIsRunning(ProcessId pid) {
  if (pid <= 0 || pid > INT32_MAX) return false;
  // Signal 0 only tests existence; EPERM means another user's process, which counts as running.
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  // "pid (name) S ...": the state follows the last ")". The file tells no size, so it is read as it comes.
  UniqueFd stat(::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
  char buffer[512];
  const ssize_t got = stat.valid() ? ::read(stat.get(), buffer, sizeof buffer) : -1;
  // A stat file that cannot be read leaves the process counted as running, since kill found it.
  if (got <= 0) return true;
  const std::string_view text(buffer, static_cast<size_t>(got));
  // The last ")" is used because the name may hold one: in "42 (a) b) Z 1" the state 'Z' sits two
  // past it.
  const size_t close = text.rfind(')');
  // Only the zombie state gives false; text too short to hold a state counts as running.
  return close == std::string_view::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

ProcessId OwnProcessId() { return ::getpid(); }

std::string OwnExecutablePath() { return ExecutableOf(::getpid()); }

std::string OwnName() { return FileNameOf(OwnExecutablePath()); }

}  // namespace corvane
