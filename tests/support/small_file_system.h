#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "support/temp_folder.h"

namespace corvane::test {

// A file system of a few megabytes, where a full disk happens for real. It is a tmpfs mounted in
// a mount namespace of its own that a keeper process holds, and is reached through the keeper's
// root (/proc/PID/root), so that the machine's mounts never show it and it goes with the keeper.
// Needs the right to mount (root, or the user namespace of scripts/netless); raises
// std::runtime_error when it cannot be made.
class SmallFileSystem {
public:
  explicit SmallFileSystem(uint64_t bytes);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  // Its root, ending with "/", usable by this and other processes.
  const std::string& Path() const { return path_; }

private:
  void Release();

  TempFolder mount_point_;
  pid_t keeper_ = -1;
  int hold_ = -1;  // the keeper lives until this end of its pipe is closed
  std::string path_;
};

}  // namespace corvane::test
