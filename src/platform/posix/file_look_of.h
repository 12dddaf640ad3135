#pragma once

#include <sys/stat.h>

#include <optional>

#include "platform/fs.h"

namespace corvane {

// What a look at a path tells from its stat: nothing unless it is a regular file.
inline std::optional<FileLook> FileLookOf(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return FileLook{DosStampFromLocalTime(st.st_mtim.tv_sec),
                  FileTimeFromUnix(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec)),
                  static_cast<uint64_t>(st.st_size)};
}

}  // namespace corvane
