#include <windows.h>

#include <stdexcept>

#include "platform/process.h"
#include "support/temp_folder.h"
#include "tools/run_tool.h"

namespace corvane::test {

namespace {

// The exit code of a process the fixture ended at once.
constexpr UINT kKilledExitCode = 0xC000013A;

std::wstring Wide(const std::string& utf8) {
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

// A file the started program inherits as one of its standard handles.
class InheritedFile {
public:
  InheritedFile(const std::string& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    handle_ = ::CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  }
  ~InheritedFile() { ::CloseHandle(handle_); }
  InheritedFile(const InheritedFile&) = delete;
  InheritedFile& operator=(const InheritedFile&) = delete;
  HANDLE Get() const { return handle_; }

private:
  HANDLE handle_;
};

// Ctrl-C reaches every process of a console, so the tests' own process takes a console of its own
// that the programs it starts share, and lets Ctrl-C pass it by. (Under ctest it has no console to
// send Ctrl-C through; under Wine one that refuses to, which must be left before a new one is made.)
BOOL WINAPI LetCtrlCPass(DWORD event) { return event == CTRL_C_EVENT ? TRUE : FALSE; }

void ShareAConsole() {
  static const bool done = [] {
    ::FreeConsole();
    ::AllocConsole();
    ::SetConsoleCtrlHandler(&LetCtrlCPass, TRUE);
    return true;
  }();
  (void)done;
}

// The tool with its standard output and error in files; nullptr when it could not start.
HANDLE StartTool(const std::vector<std::string>& arguments, const std::string& out_path, const std::string& err_path) {
  std::vector<std::string> words = {CORVANE_TOOL_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::wstring command_line = Wide(JoinCommandLine(words));
  const InheritedFile in("NUL", GENERIC_READ, OPEN_EXISTING);
  const InheritedFile out(out_path, GENERIC_WRITE, CREATE_ALWAYS);
  const InheritedFile err(err_path, GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.Get();
  startup.hStdOutput = out.Get();
  startup.hStdError = err.Get();
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(Wide(CORVANE_TOOL_PATH).c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &started)) {
    return nullptr;
  }
  ::CloseHandle(started.hThread);
  return started.hProcess;
}

int ExitCodeOf(HANDLE process) {
  DWORD code = 0;
  if (!::GetExitCodeProcess(process, &code) || code == kKilledExitCode) return -1;
  return static_cast<int>(code);
}

}  // namespace

struct BackgroundTool::Process {
  HANDLE handle;
};

ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& scratch_folder) {
  const std::string out_path = scratch_folder + "tool-stdout.txt";
  const std::string err_path = scratch_folder + "tool-stderr.txt";
  const HANDLE process = StartTool(arguments, out_path, err_path);
  if (!process) throw std::runtime_error("cannot start " CORVANE_TOOL_PATH);
  ::WaitForSingleObject(process, INFINITE);
  ToolRun run;
  run.exit_code = ExitCodeOf(process);
  ::CloseHandle(process);
  run.out = ReadFile(out_path);
  run.err = ReadFile(err_path);
  return run;
}

BackgroundTool::BackgroundTool(const std::vector<std::string>& arguments, const std::string& scratch) {
  ShareAConsole();
  if (const HANDLE process = StartTool(arguments, scratch + "bg-out.txt", scratch + "bg-err.txt")) {
    process_ = std::make_unique<Process>(Process{process});
  }
}

BackgroundTool::~BackgroundTool() {
  if (!process_) return;
  if (!exit_code_) {
    ::TerminateProcess(process_->handle, kKilledExitCode);
    ::WaitForSingleObject(process_->handle, INFINITE);
  }
  ::CloseHandle(process_->handle);
}

void BackgroundTool::Interrupt() {
  if (process_ && !exit_code_) ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
}

void BackgroundTool::Kill() {
  if (process_ && !exit_code_) ::TerminateProcess(process_->handle, kKilledExitCode);
}

bool BackgroundTool::HasEnded() {
  if (exit_code_) return true;
  if (!process_) exit_code_ = -1;
  if (exit_code_ || ::WaitForSingleObject(process_->handle, 0) != WAIT_OBJECT_0) return exit_code_.has_value();
  exit_code_ = ExitCodeOf(process_->handle);
  return true;
}

}  // namespace corvane::test
