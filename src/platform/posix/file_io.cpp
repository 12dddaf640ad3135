/*
 * Gives PositionedFile and SequentialFile their descriptor-based writes and reads, and replaces a
 * file's content through a temporary whose name the caller picks. PositionedFile writes at
 * explicit offsets with pwrite, so the descriptor's own position is never used. Its failures go
 * through Failed, which records an error text and whether the disk or quota ran out. Open or
 * OpenDuplicateOf must succeed before WriteAt, Flush or SyncData use the descriptor.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fs.h"
#include "platform/posix/unique_fd.h"

namespace corvane {

namespace {

bool IsOutOfSpace(int code) { return code == ENOSPC || code == EDQUOT; }

}  // namespace

// Reads errno as the failed call left it, so nothing may change errno between that call and this
// one. It always returns false, which lets callers write "return ok || Failed(...)".
bool PositionedFile::Failed(std::string_view what) {
  out_of_space_ = IsOutOfSpace(errno);
  error_text_ = std::string(what) + ": " + std::strerror(errno);
  return false;
}

bool PositionedFile::Open(std::string_view path, FileOpenMode mode, bool write_through) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
  if (mode == FileOpenMode::kTruncate) flags |= O_TRUNC;
  // With O_DSYNC, each write returns only after its data is on the device.
  if (write_through) flags |= O_DSYNC;
  file_.reset(::open(NativePath(path).c_str(), flags, 0666));
  return file_.valid() || Failed("open");
}

bool PositionedFile::WriteAt(const void* bytes, size_t length, int64_t offset) {
  if (offset < 0) {
    errno = EINVAL;
    return Failed("write");
  }
  const char* next = static_cast<const char*>(bytes);
  while (length > 0) {
    // pwrite may write fewer bytes than asked, so each pass moves the offset by what was written:
    // 10000 bytes at offset 0 written as 8192 and then 1808 land at 0 and at 8192.
    const ssize_t put = ::pwrite(file_.get(), next, length, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return Failed("write");
    // A write of zero bytes would repeat forever, so it is turned into an EIO failure.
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

bool PositionedFile::Flush() { return ::fdatasync(file_.get()) == 0 || Failed("flush"); }

bool PositionedFile::OpenDuplicateOf(const PositionedFile& other) {
  // The duplicate shares the open file; because WriteAt uses pwrite, the two never move each
  // other's position.
  file_.reset(other.file_.valid() ? ::fcntl(other.file_.get(), F_DUPFD_CLOEXEC, 0) : -1);
  return file_.valid() || Failed("duplicate");
}

// Reports through its return value and out_of_space without touching the stored error state, so it
// works on a const object; an empty string means the data reached the disk.
std::string PositionedFile::SyncData(bool& out_of_space) const {
  out_of_space = false;
  if (::fdatasync(file_.get()) == 0) return {};
  out_of_space = IsOutOfSpace(errno);
  return std::string("flush: ") + std::strerror(errno);
}

bool ReplaceFileContentThrough(std::string_view path, std::string_view temp_path, std::string_view content,
                               Durability durability) {
  const std::string temp = NativePath(temp_path);
  bool ok = false;
  {
    UniqueFd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!out.valid()) return false;
    size_t done = 0;
    while (done < content.size()) {
      const ssize_t put = ::write(out.get(), content.data() + done, content.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) break;
      done += static_cast<size_t>(put);
    }
    // The closing brace closes the descriptor before the rename. A short write or a failed fsync
    // leaves ok false.
    ok = done == content.size() && (durability == Durability::kUnsynced || ::fsync(out.get()) == 0);
  }
  ok = ok && ::rename(temp.c_str(), NativePath(path).c_str()) == 0;
  // On any failure the temporary is removed and the target keeps its old content.
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

std::optional<int64_t> FileLength(std::string_view path) {
  struct stat st{};
  if (::stat(NativePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<int64_t>(st.st_size);
}

bool SequentialFile::Open(std::string_view path) {
  file_.reset(::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!file_.valid()) error_text_ = std::strerror(errno);
  return file_.valid();
}

int64_t SequentialFile::Read(void* destination, size_t size) {
  for (;;) {
    const ssize_t got = ::read(file_.get(), destination, size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error_text_ = std::strerror(errno);
    return got < 0 ? -1 : got;
  }
}

}  // namespace corvane
