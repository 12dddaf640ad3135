#include "platform/file_looker.h"

namespace corvane {

// Each look goes by the whole path. A folder listing is no substitute here: NTFS updates a
// file's directory entry (size, last-write time) lazily while the file is held open.
std::optional<FileLook> FileLooker::Look(std::string_view path) { return LookAtFile(path); }

void FileLooker::Forget() {
  folder_handle_.reset();
  folder_.clear();
}

}  // namespace corvane
