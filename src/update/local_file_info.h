#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// One file of the update engine: a local record of a verified file, or a pending download.
struct TLocalFileInfo {
  // The manifest's File: a path below the launcher folder with "\" separators.
  std::string FileName;
  // MD5 text.
  std::string FileHash;
  // A record's modification stamp (a 32-bit MS-DOS stamp); a pending download's Size, which
  // needs all 64 bits.
  int64_t Stamp = 0;
  bool IsZip = false;
};

}  // namespace corvane
