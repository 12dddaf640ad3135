#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct SkinPackResult {
  std::vector<std::string> errors;    // any error: no library was written
  std::vector<std::string> warnings;  // kept going: names the window does not use, missing pictures
  int images = 0;
  bool ok() const { return errors.empty(); }
};

// Makes a skin library from a folder of NAME.png files without a compiler: the code of
// base_library (a built skin library; a picture archive already appended to it is left off)
// followed by an archive of the pictures. Every PNG must decode; two names that differ only in
// ASCII case are refused. The new library appears at out_library only when complete. Paths
// are program paths.
SkinPackResult PackSkinLibrary(std::string_view folder, std::string_view base_library, std::string_view out_library);

}  // namespace corvane
