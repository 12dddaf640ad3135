#pragma once

#include <string_view>

namespace corvane {

// Whether a manifest's File names a file inside the launcher folder, so that writing or deleting
// it can touch nothing else. The name is judged as the file system will see it (decoded from code
// page 936, where a lead byte without a valid trail byte stands alone). Refused: an empty name or
// one ending with a separator; a leading "\" or "/" (rooted or network paths); ":" anywhere
// (drives and alternate streams); control characters; and any part made only of dots and blanks
// other than ".", which covers "..".
bool IsSafeRelativePath(std::string_view file);

}  // namespace corvane
