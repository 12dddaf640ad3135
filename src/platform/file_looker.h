#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/fs.h"
#include "platform/system_handle.h"

namespace corvane {

// Looks at files one after another as LookAtFile does, keeping the folder of the last one open:
// the files of one folder then cost a look at their names instead of a walk along the whole path
// each. The open folder is the one its path named when it was opened. One removed since holds no
// files, and a name not found in the open folder is looked up along the whole path, so a folder
// removed and made again gives no stale answer. One renamed since is still looked in: Forget
// after anything that may have moved folders. Not to be shared between threads.
class FileLooker {
public:
  FileLooker() = default;
  FileLooker(const FileLooker&) = delete;
  FileLooker& operator=(const FileLooker&) = delete;

  // What LookAtFile(path) tells.
  std::optional<FileLook> Look(std::string_view path);
  // Closes the open folder; the next look opens its folder afresh.
  void Forget();

private:
  std::string folder_;  // the program path of the open folder, with its final separator
  SystemHandle folder_handle_;
};

}  // namespace corvane
