/*
 * Implements the file-system helpers on POSIX. Paths arrive in the program's code page with
 * backslashes and go through NativePath to UTF-8 with slashes; names read back from folders go the
 * other way through Utf8ToAnsi. Tests and stamps come from stat. Copies and content replacements
 * share WriteBesideAndRename, so a reader sees either the old content or the new one. A file
 * without the owner's write bit counts as read-only, and several operations refuse such files.
 */
#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>

#include "platform/codepage.h"
#include "platform/posix/file_look_of.h"
#include "platform/posix/unique_fd.h"

namespace corvane {
namespace {

bool StatPath(std::string_view path, struct stat& st) { return ::stat(NativePath(path).c_str(), &st) == 0; }

// Code page 936 and UTF-8 agree on ASCII, which most names are.
bool AllAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string ReadExecutablePath() {
  char buffer[PATH_MAX];
  // One byte of the buffer is held back. readlink adds no terminator, so the returned length
  // becomes the view's size. A failed read gives an empty path.
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  return Utf8ToAnsi(std::string_view(buffer, static_cast<size_t>(length)));
}

bool CopyBytes(int from, int to) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    // A read of zero bytes is end of file, which means the whole source has been copied.
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      // A write of zero bytes counts as failure, so the inner loop cannot spin.
      if (put <= 0) return false;
      done += put;
    }
  }
}

// A running program cannot be opened for writing (ETXTBSY), which stands in for the sharing
// violation of the system's copy.
bool TargetWritable(const std::string& native) {
  struct stat st{};
  // A missing target can still be created, so ENOENT is the only stat failure that counts as
  // writable.
  if (::stat(native.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return false;
  // Opening for writing without O_TRUNC tests permission and a busy program without changing the
  // file; the probe descriptor is dropped at once.
  UniqueFd probe(::open(native.c_str(), O_WRONLY | O_CLOEXEC));
  return probe.valid();
}

// A new file next to target, filled by fill, flushed (when synced) and renamed over target.
template <typename Fill>
bool WriteBesideAndRename(const std::string& target, mode_t mode, Durability durability, Fill fill) {
  constexpr int kNameAttempts = 100;
  std::string temp;
  UniqueFd out;
  // A name taken by a file that an ended process of the same id left behind is passed over.
  for (int attempt = 0; attempt < kNameAttempts && !out.valid(); ++attempt) {
    // Each attempt asks for a new name. O_EXCL makes the create fail with EEXIST instead of
    // opening a file that is already there, and any other error ends the attempts at once.
    temp = NewReplacementPath(target);
    out = UniqueFd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!out.valid() && errno != EEXIST) return false;
  }
  if (!out.valid()) return false;
  // fill writes through the temporary's descriptor. With kSynced, the data is on disk before the
  // file takes the target's name.
  bool ok = fill(out.get()) && (durability == Durability::kUnsynced || ::fsync(out.get()) == 0);
  // The descriptor is closed before the rename and before any unlink.
  out.reset();
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

const std::string& ProgramFolder() {
  // Worked out once, on the first call; C++ makes that initialization safe across threads.
  static const std::string folder = FolderOf(ReadExecutablePath());
  return folder;
}

std::string NativePath(std::string_view path) {
  // ASCII needs no code-page conversion, only the slashes change: "data\\log.txt" becomes
  // "data/log.txt".
  if (AllAscii(path)) {
    std::string native(path);
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
  }
  // Other names go through UTF-16, so a backslash is replaced only as a whole character. A byte of
  // 0x5C that is the second byte of a double-byte character is left alone.
  std::u16string wide = AnsiToWide(path);
  for (char16_t& c : wide) {
    if (c == u'\\') c = u'/';
  }
  return WideToUtf8(wide);
}

bool FileExists(std::string_view path) {
  struct stat st{};
  return StatPath(path, st) && S_ISREG(st.st_mode);
}

bool FolderExists(std::string_view path) {
  struct stat st{};
  return StatPath(path, st) && S_ISDIR(st.st_mode);
}

bool FileReadable(std::string_view path) {
  const UniqueFd in(::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC));
  // The open tests read permission. FileExists then turns away folders, which open also accepts
  // for reading.
  return in.valid() && FileExists(path);
}

int32_t FileModificationStamp(std::string_view path) {
  struct stat st{};
  if (!StatPath(path, st) || !S_ISREG(st.st_mode)) return -1;
  // Only whole seconds reach the DOS stamp.
  return DosStampFromLocalTime(st.st_mtim.tv_sec);
}

std::optional<uint64_t> FileLastWriteTime(std::string_view path) {
  struct stat st{};
  if (!StatPath(path, st)) return std::nullopt;
  // Unlike LookAtFile, this also gives a time for folders and other files that are not regular.
  return FileTimeFromUnix(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec));
}

std::optional<FileLook> LookAtFile(std::string_view path) {
  struct stat st{};
  if (!StatPath(path, st)) return std::nullopt;
  return FileLookOf(st);
}

bool SetFileLastWriteTime(std::string_view path, uint64_t file_time) {
  // file_time counts 100-nanosecond units, 10000000 to a second. Subtracting the value for the
  // Unix epoch gives units since 1970.
  const int64_t since_epoch = static_cast<int64_t>(file_time - FileTimeFromUnix(0));
  timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT leaves the access time as it is.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(since_epoch / 10000000);
  times[1].tv_nsec = static_cast<long>(since_epoch % 10000000 * 100);
  // Before 1970 the remainder is negative. For example, -15000000 units give -1 s and -500000000
  // ns, which become -2 s and 500000000 ns.
  if (times[1].tv_nsec < 0) {
    times[1].tv_sec -= 1;
    times[1].tv_nsec += 1000000000;
  }
  return ::utimensat(AT_FDCWD, NativePath(path).c_str(), times, 0) == 0;
}

bool IsFileReadOnly(std::string_view path) {
  struct stat st{};
  return StatPath(path, st) && (st.st_mode & S_IWUSR) == 0;
}

bool SetFileReadOnly(std::string_view path) {
  struct stat st{};
  const std::string native = NativePath(path);
  // The 07555 mask keeps the special, read and execute bits and clears write for owner, group and
  // others.
  return ::stat(native.c_str(), &st) == 0 && ::chmod(native.c_str(), st.st_mode & 07555) == 0;
}

bool ResetFileAttributes(std::string_view path) {
  struct stat st{};
  const std::string native = NativePath(path);
  // Only the owner's write bit is added; every other permission bit is kept.
  return ::stat(native.c_str(), &st) == 0 && ::chmod(native.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool CopyFileOverwrite(std::string_view source, std::string_view target) {
  const std::string native_target = NativePath(target);
  UniqueFd in(::open(NativePath(source).c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st{};
  // The mode and times come from fstat on the same descriptor that is read, so they belong to the
  // file actually copied.
  if (!in.valid() || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (!TargetWritable(native_target)) return false;
  // The replacement gets the source's permission bits and is always synced before the rename.
  return WriteBesideAndRename(native_target, st.st_mode & 07777, Durability::kSynced, [&](int out) {
    // The copy keeps the source's last-write time, as the system's copy does.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    return CopyBytes(in.get(), out) && ::futimens(out, times) == 0;
  });
}

bool RemoveFile(std::string_view path) {
  struct stat st{};
  const std::string native = NativePath(path);
  // Missing paths, folders and read-only files are all refused before unlink.
  if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return false;
  return ::unlink(native.c_str()) == 0;
}

bool RenameFileOver(std::string_view from, std::string_view to) {
  const std::string target = NativePath(to);
  struct stat st{};
  // Refused as the system refuses it elsewhere: rename alone would take a folder or a read-only file.
  if (::stat(target.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0)) return false;
  return ::rename(NativePath(from).c_str(), target.c_str()) == 0;
}

bool CreateFolders(std::string_view path) {
  const std::string native = NativePath(path);
  struct stat st{};
  // Mostly the folder is there already: one look instead of a make for each level.
  if (::stat(native.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // Each slash after the first character ends a prefix to make, and the whole path comes last:
  // "/a/b" makes "/a" and then "/a/b". EEXIST on any level is passed over.
  for (size_t pos = 1; pos <= native.size(); ++pos) {
    if (pos != native.size() && native[pos] != '/') continue;
    const std::string prefix = native.substr(0, pos);
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  // The final stat decides the result, so a level that already existed as a file still ends in
  // false.
  return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<uint64_t> FreeDiskBytes(std::string_view path) {
  struct statvfs st{};
  if (::statvfs(NativePath(path).c_str(), &st) != 0) return std::nullopt;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize.
  return static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
}

std::optional<std::string> ReadWholeFile(std::string_view path, size_t max_bytes) {
  UniqueFd in(::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st{};
  if (!in.valid() || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // The size is checked before anything is allocated, so a file over max_bytes is refused without
  // being read.
  if (static_cast<uint64_t>(st.st_size) > max_bytes) return std::nullopt;
  // The buffer is sized from fstat, so bytes added after that call are not read.
  std::string content(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t got = ::read(in.get(), content.data() + done, content.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;  // shrank while we read
    done += static_cast<size_t>(got);
  }
  content.resize(done);
  return content;
}

bool ReplaceFileContent(std::string_view path, std::string_view content, Durability durability) {
  const std::string native = NativePath(path);
  struct stat st{};
  mode_t mode = 0666;
  if (::stat(native.c_str(), &st) == 0) {
    // An existing target must be a writable regular file, and it keeps its mode. A new file is
    // created with 0666, less the process umask.
    if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return false;
    mode = st.st_mode & 07777;
  }
  return WriteBesideAndRename(native, mode, durability, [&](int out) {
    for (size_t done = 0; done < content.size();) {
      const ssize_t put = ::write(out, content.data() + done, content.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += static_cast<size_t>(put);
    }
    return true;
  });
}

std::vector<std::string> FileNamesIn(std::string_view folder) {
  std::vector<std::string> names;
  const std::string native = NativePath(folder);
  // An empty folder means the working folder.
  DIR* listing = ::opendir(native.empty() ? "." : native.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // A file-system type that does not tell the kind is asked, by the name as it is on disk.
    struct stat st{};
    // A symbolic link reported as DT_LNK is skipped, even when it leads to a regular file.
    if (entry->d_type != DT_REG &&
        (entry->d_type != DT_UNKNOWN || ::fstatat(::dirfd(listing), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))) {
      continue;
    }
    // Only names that are not ASCII are converted back to the code page, mirroring NativePath.
    names.push_back(AllAscii(name) ? std::string(name) : Utf8ToAnsi(name));
  }
  ::closedir(listing);
  return names;
}

}  // namespace corvane
