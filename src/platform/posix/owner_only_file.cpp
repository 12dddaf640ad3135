/*
 * Creates a file that did not exist, readable and writable only by its owner, writes the content
 * and forces it to disk. It never replaces an existing name.
 */
#include "platform/owner_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fs.h"
#include "platform/posix/unique_fd.h"

namespace corvane {

bool WriteNewOwnerOnlyFile(std::string_view path, std::string_view content, bool& exists, std::string& error_text) {
  exists = false;
  const std::string native = NativePath(path);
  // O_EXCL refuses any existing name, a dangling symbolic link included.
  UniqueFd out(::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
  if (!out.valid()) {
    // exists separates a name already taken from other failures.
    exists = errno == EEXIST;
    error_text = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t put = ::write(out.get(), content.data() + done, content.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  // The file is removed after a short write, a failed fsync or a failed close. close is called on
  // the released descriptor so its result can be checked and the descriptor is not closed twice.
  if (done != content.size() || ::fsync(out.get()) != 0 || ::close(out.release()) != 0) {
    error_text = std::strerror(errno);
    ::unlink(native.c_str());
    return false;
  }
  return true;
}

}  // namespace corvane
