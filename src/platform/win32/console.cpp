#include "platform/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include "platform/codepage.h"

namespace corvane {
namespace {

HANDLE ConsoleOf(std::FILE* out) { return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(out))); }

}  // namespace

bool IsTerminal(std::FILE* out) {
  DWORD mode = 0;
  return ::GetConsoleMode(ConsoleOf(out), &mode) != 0;
}

size_t TerminalColumns(std::FILE* out) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(ConsoleOf(out), &info)) return 0;
  return static_cast<size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

void UseUtf8Console() {
  ::SetConsoleOutputCP(CP_UTF8);
  // Without the C runtime's text mode, which writes every "\n" as "\r\n": a document written to
  // standard output keeps its bytes, and lines end as on every other system.
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  // Lets "\r" redraw a line and keeps the console from splitting multi-byte characters.
  for (std::FILE* out : {stdout, stderr}) {
    DWORD mode = 0;
    if (::GetConsoleMode(ConsoleOf(out), &mode)) ::SetConsoleMode(ConsoleOf(out), mode | ENABLE_PROCESSED_OUTPUT);
  }
}

// The narrow arguments went through the ANSI code page; the wide command line has every name.
std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide && i < count; ++i) {
    const std::wstring_view arg(wide[i]);
    args.push_back(WideToUtf8(std::u16string(arg.begin(), arg.end())));
  }
  if (wide) ::LocalFree(wide);
  return args;
}

}  // namespace corvane
