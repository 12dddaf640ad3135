#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The description of the full package, release.json. A missing key reads as empty or 0.
struct TPackageDescription {
  std::string File;  // the package's path below the launcher folder and below "complete/"
  std::string MD5;   // compared without regard to letter case
  int64_t Size = 0;
};

// Nothing when the body is not a JSON document. A root that is not an object, or a key of the
// wrong kind, raises EInvalidCast.
std::optional<TPackageDescription> ReadPackageDescription(std::string_view body);

// Whether two MD5 texts are equal without regard to ASCII letter case; an empty text matches
// nothing.
bool SameDigestText(std::string_view a, std::string_view b);

}  // namespace corvane
