#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// The highest version of a signed tree that an installation accepted in a run that succeeded,
// kept beside the run's local record file: the record file's name + ".version", holding
// "version N" and CR LF.
inline constexpr std::string_view kAcceptedVersionSuffix = ".version";

struct AcceptedVersion {
  int64_t version = 0;   // 0: none recorded
  bool damaged = false;  // the file exists but does not hold a version: counted as none
};

AcceptedVersion LoadAcceptedVersion(std::string_view path);
// Replaces the file in one step.
bool StoreAcceptedVersion(std::string_view path, int64_t version);

}  // namespace corvane
