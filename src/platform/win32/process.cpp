/*
 * Starts, watches and stops other programs, and answers questions about running processes and
 * about this one. A ChildProcess holds the pid and process handle from StartProgram. HasEnded and
 * WaitForEnd read the exit code once and cache it, after which Kill and the waits no longer touch
 * the handle. KillProcessesByName walks a process snapshot and ends each process whose
 * executable's file name and full folder both match, ignoring ASCII case. Paths go to the system
 * as wide text and come back as narrow text through AnsiFromWide.
 */
#include "platform/process.h"

#include <windows.h>
#include <tlhelp32.h>

#include "platform/codepage.h"
#include "platform/fs.h"
#include "platform/ini_document.h"
#include "platform/win32/wide_path.h"

namespace corvane {
namespace {

// The exit code a process ended by Kill reports.
constexpr UINT kKilledExitCode = 1;

HANDLE Native(const SystemHandle& handle) { return reinterpret_cast<HANDLE>(handle.get()); }

// Starts with a buffer of MAX_PATH characters and doubles it on each ERROR_INSUFFICIENT_BUFFER. It
// gives up with an empty string on any other error, or once the buffer passes 32768 characters
// (the last try is 33280).
std::string ExecutableOf(HANDLE process) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = static_cast<DWORD>(buffer.size());
    if (!::QueryFullProcessImageNameW(process, 0, buffer.data(), &length)) {
      if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || buffer.size() > 32768) return {};
      buffer.resize(buffer.size() * 2);
      continue;
    }
    return AnsiFromWide(std::wstring_view(buffer.data(), length));
  }
}

// A folder as the system names a running program's: full, "\\" between names, none at the end.
std::string FullFolder(std::string_view folder) {
  const std::wstring wide = WideText(folder);
  std::wstring full(MAX_PATH, L'\0');
  // When the buffer is short, GetFullPathNameW returns the size it needs, terminator included, so
  // one resize and a second call are enough. A path it cannot resolve is kept as given.
  DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  std::string path = length > 0 && length < full.size() ? AnsiFromWide(std::wstring_view(full.data(), length))
                                                         : std::string(folder);
  // Slashes become backslashes and trailing ones are dropped, but never below three characters. So
  // "C:/Tools/" ends as "C:\Tools", while "C:\" keeps its root.
  for (char& c : path) c = c == '/' ? '\\' : c;
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

}  // namespace

// The moved-from object is left with pid -1 and no exit code, which every method treats as a
// process that has ended and cannot be killed.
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

ChildProcess::~ChildProcess() = default;

bool ChildProcess::Kill() {
  // Fails without trying once the exit code is known; the killed process reports exit code 1,
  // which HasEnded reads later.
  return pid_ > 0 && !exit_code_ && handle_.valid() && ::TerminateProcess(Native(handle_), kKilledExitCode) != 0;
}

bool ChildProcess::HasEnded() {
  if (pid_ <= 0 || exit_code_ || !handle_.valid()) return true;
  // A zero timeout only polls. The exit code is fetched and stored only after the handle is
  // signalled, and -1 stands for a code the system would not give.
  if (::WaitForSingleObject(Native(handle_), 0) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  exit_code_ = ::GetExitCodeProcess(Native(handle_), &code) ? static_cast<int>(code) : -1;
  return true;
}

bool ChildProcess::WaitForEnd(uint32_t timeout_ms) {
  // UINT32_MAX means wait without limit. The result comes from HasEnded, so a timed-out wait
  // returns false and a finished one stores the exit code.
  if (pid_ > 0 && !exit_code_ && handle_.valid()) {
    ::WaitForSingleObject(Native(handle_), timeout_ms == UINT32_MAX ? INFINITE : timeout_ms);
  }
  return HasEnded();
}

ChildProcess StartProgram(std::string_view path, std::string_view arguments) {
  const std::wstring program = WidePath(path);
  // "path arguments" as they are, split by the program's runtime as on every system here; the
  // program file itself is named apart, so a blank in its path does not change which one runs.
  std::wstring command_line = WideText(path);
  if (!arguments.empty()) command_line += L" " + WideText(arguments);
  const std::string folder = FolderOf(path);
  // The program's own folder becomes its working directory; an empty folder leaves the caller's
  // current one in place.
  const std::wstring wide_folder = folder.empty() ? std::wstring() : WidePath(folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        wide_folder.empty() ? nullptr : wide_folder.c_str(), &startup, &started)) {
    return ChildProcess();
  }
  ::CloseHandle(started.hThread);
  // The thread handle has already been closed; only the process handle is kept, owned by the
  // returned object's SystemHandle.
  return ChildProcess(started.dwProcessId, SystemHandle(reinterpret_cast<SystemHandle::Native>(started.hProcess)));
}

void KillProcessesByName(std::string_view folder, std::string_view name) {
  const std::string wanted_folder = FullFolder(folder);
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  const DWORD self = ::GetCurrentProcessId();
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
    // This process and the entry with pid 0 are never ended.
    if (entry.th32ProcessID == self || entry.th32ProcessID == 0) continue;
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, entry.th32ProcessID);
    // Processes that refuse query-and-terminate access are skipped silently.
    if (!process) continue;
    const std::string executable = ExecutableOf(process);
    // Both sides pass through FullFolder, so slash style, relative parts and trailing backslashes
    // do not hide a match.
    if (!executable.empty() && SameTextAscii(FileNameOf(executable), name) &&
        SameTextAscii(FullFolder(FolderOf(executable)), wanted_folder)) {
      ::TerminateProcess(process, kKilledExitCode);
    }
    ::CloseHandle(process);
  }
  ::CloseHandle(snapshot);
}

bool ProcessIsRunning(ProcessId pid) {
  // Pids outside 1..UINT32_MAX cannot name a process here.
  if (pid <= 0 || pid > UINT32_MAX) return false;
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // A process of another user that may not be examined still runs.
  if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  // An exit code equal to STILL_ACTIVE is not proof on its own, because a program may exit with
  // that value, so the handle must also still be unsignalled.
  const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE &&
                       ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}

ProcessId OwnProcessId() { return ::GetCurrentProcessId(); }

std::string OwnExecutablePath() { return ExecutableOf(::GetCurrentProcess()); }

std::string OwnName() { return FileNameOf(OwnExecutablePath()); }

}  // namespace corvane
