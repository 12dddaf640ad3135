/*
 * Launches xdg-open on the address after converting it from the ANSI code page to UTF-8. A double
 * fork means the launcher waits only for a short-lived middle child. A close-on-exec pipe carries
 * an errno back when exec or the inner fork fails.
 */
#include "platform/browser.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/codepage.h"
#include "platform/posix/unique_fd.h"

namespace corvane {
namespace {

constexpr char kOpener[] = "xdg-open";

}  // namespace

bool OpenInBrowser(std::string_view address, std::string* error) {
  std::string opener = kOpener;
  std::string argument = AnsiToUtf8(address);
  char* const argv[] = {opener.data(), argument.data(), nullptr};
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
  // Both ends close on every return path.
  UniqueFd read_end(fds[0]), write_end(fds[1]);
  // Started from a child that ends at once, so the opener is nobody's child here and never
  // lingers as a zombie of the launcher.
  const pid_t middle = ::fork();
  if (middle < 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
  if (middle == 0) {
    ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
    ::setsid();
    const pid_t opener_pid = ::fork();
    if (opener_pid == 0) {
      ::execvp(argv[0], argv);
      const int failure = errno;
      [[maybe_unused]] const ssize_t ignored = ::write(write_end.get(), &failure, sizeof failure);
      ::_exit(127);
    }
    if (opener_pid < 0) {
      const int failure = errno;
      [[maybe_unused]] const ssize_t ignored = ::write(write_end.get(), &failure, sizeof failure);
    }
    ::_exit(0);
  }
  // The parent drops its write end so that the read below ends once the grandchild's copy closes,
  // either on a successful exec or at exit.
  write_end.reset();
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int failure = 0;
  ssize_t got;
  do {
    got = ::read(read_end.get(), &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  // Zero bytes means the exec succeeded, and a read error is treated the same way; only a written
  // errno counts as failure.
  if (got <= 0) return true;
  if (error != nullptr) *error = std::string(kOpener) + ": " + std::strerror(failure);
  return false;
}

}  // namespace corvane
