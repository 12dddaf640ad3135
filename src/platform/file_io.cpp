/*
 * Implements positioned and sequential file access with POSIX calls. PositionedFile opens a file
 * for writing, writes at explicit offsets with pwrite and forces data to the disk with fdatasync;
 * on any failure, Failed stores the step's name and the system's message. SequentialFile reads
 * from the start, retrying reads that a signal interrupts. FileLength answers only for regular
 * files.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fs.h"

namespace corvane {

// Always returns false, so callers can write "ok || Failed(...)"; it reads errno, so it must run
// before anything else can change errno.
bool PositionedFile::Failed(std::string_view what) {
  error_text_ = std::string(what) + ": " + std::strerror(errno);
  return false;
}

bool PositionedFile::Open(std::string_view path, FileOpenMode mode, bool write_through) {
  // Without O_TRUNC, O_CREAT leaves an existing file's contents alone (kKeep); 0666 is further
  // narrowed by the process umask.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
  if (mode == FileOpenMode::kTruncate) flags |= O_TRUNC;
  if (write_through) flags |= O_DSYNC;
  fd_.reset(::open(NativePath(path).c_str(), flags, 0666));
  return fd_.valid() || Failed("open");
}

bool PositionedFile::WriteAt(const void* bytes, size_t length, int64_t offset) {
  if (offset < 0) {
    errno = EINVAL;
    return Failed("write");
  }
  const char* next = static_cast<const char*>(bytes);
  // pwrite may put fewer bytes than asked; buffer, length and offset advance together, e.g. 10
  // bytes at 100 with 6 put continues with 4 bytes at 106.
  while (length > 0) {
    const ssize_t put = ::pwrite(fd_.get(), next, length, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return Failed("write");
    // A zero-byte result would repeat forever, so it is reported as an I/O failure.
    if (put == 0) {
      errno = EIO;
      return Failed("write");
    }
    next += put;
    length -= static_cast<size_t>(put);
    offset += put;
  }
  return true;
}

bool PositionedFile::Flush() { return ::fdatasync(fd_.get()) == 0 || Failed("flush"); }

std::optional<int64_t> FileLength(std::string_view path) {
  struct stat st{};
  if (::stat(NativePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<int64_t>(st.st_size);
}

bool SequentialFile::Open(std::string_view path) {
  fd_.reset(::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC));
  return fd_.valid();
}

int64_t SequentialFile::Read(void* destination, size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd_.get(), destination, size);
    if (got < 0 && errno == EINTR) continue;
    return got < 0 ? -1 : got;
  }
}

}  // namespace corvane
