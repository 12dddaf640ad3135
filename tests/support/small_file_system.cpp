/*
 * Makes a size-limited tmpfs inside a forked keeper's private mount namespace and reaches it
 * through /proc. Two pipes tie the processes: the keeper writes its mount result on report, then
 * blocks on hold until the parent closes the other end. Release closes that end and reaps the
 * keeper, and its namespace and the tmpfs go with it.
 */
#include "support/small_file_system.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace corvane::test {

SmallFileSystem::SmallFileSystem(uint64_t bytes) {
  // Everything the keeper needs is made before the fork: after it only system calls are safe.
  const std::string options = "size=" + std::to_string(bytes);
  const std::string target = mount_point_.Path();
  int report[2];
  int hold[2];
  if (::pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (::pipe2(hold, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  keeper_ = ::fork();
  if (keeper_ == 0) {
    ::close(report[0]);
    ::close(hold[1]);
    int error = 0;
    // Making / recursively private first keeps the new mount from propagating back to the
    // machine's mounts.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", target.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      error = errno;
    }
    (void)!::write(report[1], &error, sizeof error);
    char ignored;
    // read returns 0 once the parent closes hold_; only EINTR restarts it.
    while (::read(hold[0], &ignored, 1) != 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
  ::close(report[1]);
  ::close(hold[0]);
  hold_ = hold[1];
  int error = -1;
  // When fork failed nothing is read and error stays -1, so EIO is reported.
  const ssize_t got = keeper_ > 0 ? ::read(report[0], &error, sizeof error) : -1;
  ::close(report[0]);
  if (got != sizeof error || error != 0) {
    // Closing hold_ lets the keeper exit, so it is reaped before the throw.
    Release();
    throw std::runtime_error(std::string("cannot mount a small file system: ") + std::strerror(error > 0 ? error : EIO));
  }
  // Paths under the keeper's root resolve in its namespace, so other processes reach the tmpfs
  // while the keeper lives.
  path_ = "/proc/" + std::to_string(keeper_) + "/root" + target;
}

SmallFileSystem::~SmallFileSystem() { Release(); }

void SmallFileSystem::Release() {
  if (hold_ >= 0) ::close(hold_);
  hold_ = -1;
  if (keeper_ > 0) ::waitpid(keeper_, nullptr, 0);
  keeper_ = -1;
}

}  // namespace corvane::test
