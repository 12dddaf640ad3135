#pragma once

#include <string_view>

namespace corvane {

enum class SkinArchiveResult {
  kNoArchive,  // no archive: nothing to do
  kUnpacked,   // the library came out of it, and the archive is deleted
  kNoLibrary,  // it yielded no library (damaged, unsafe names, none named so): it stays on disk
};

// Unpacks a delivered skin archive (imgdata.dll.zip) over the library. Only the entry named like
// the library (imgdata.dll, in any folder of the archive and any ASCII case) is taken, and it is
// written to library_path alone, so the archive cannot replace any other file of the program
// folder. Entries whose names could reach outside a folder are refused.
SkinArchiveResult UnpackSkinArchive(std::string_view archive_path, std::string_view library_path);

}  // namespace corvane
