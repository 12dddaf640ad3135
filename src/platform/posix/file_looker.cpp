#include "platform/file_looker.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/posix/file_look_of.h"

namespace corvane {

std::optional<FileLook> FileLooker::Look(std::string_view path) {
  const size_t name_start = FolderOf(path).size();
  const std::string_view folder = path.substr(0, name_start);
  const std::string_view name = path.substr(name_start);
  // A relative folder would follow the working folder, which may change between looks.
  const bool absolute = !folder.empty() && (folder.front() == '/' || folder.front() == '\\');
  if (!absolute || name.empty()) return LookAtFile(path);
  if (!folder_handle_.valid() || folder != folder_) {
    Forget();
    // O_PATH asks for no permission beyond what a look along the whole path needs.
    folder_handle_.reset(::open(NativePath(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder_handle_.valid()) {
      // A missing folder, or a file on the way: the whole path fails alike. Anything else (no
      // descriptor to spare) is left to the whole path.
      if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
      return LookAtFile(path);
    }
    folder_.assign(folder);
  }
  struct stat st{};
  if (::fstatat(static_cast<int>(folder_handle_.get()), NativePath(name).c_str(), &st, 0) == 0) return FileLookOf(st);
  // The open folder may have been removed, and another made in its place that holds the file.
  // Missing files are few, so the whole path is asked.
  std::optional<FileLook> look = LookAtFile(path);
  if (look) Forget();
  return look;
}

void FileLooker::Forget() {
  folder_handle_.reset();
  folder_.clear();
}

}  // namespace corvane
