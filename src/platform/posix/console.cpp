/*
 * Terminal queries via isatty and the TIOCGWINSZ ioctl, where a failed ioctl yields 0 columns,
 * plus the argument list without the program name.
 */
#include "platform/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace corvane {

bool IsTerminal(std::FILE* out) { return ::isatty(::fileno(out)) != 0; }

size_t TerminalColumns(std::FILE* out) {
  winsize size{};
  return ::ioctl(::fileno(out), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

// Terminals here take UTF-8 as they are.
void UseUtf8Console() {}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

}  // namespace corvane
