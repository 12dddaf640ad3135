#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "publish/publish_source.h"

namespace corvane {

// The folder below the output that holds the full package and its description.
inline constexpr std::string_view kPackageFolderName = "complete";
// The full package's File: downloaded into the launcher folder and unpacked there.
inline constexpr std::string_view kPackageFileName = "package.zip";

enum class ZipChoice {
  kWhenSmaller,  // archived when the archive is smaller than the file
  kAlways,       // the launcher replaces this file only from an archive
  kNever,        // too small, or its archive name belongs to another file of the tree
};

struct PublishPlan {
  std::vector<ZipChoice> zip;         // one per file of the tree
  std::vector<std::string> problems;  // sentences in UTF-8
};

// Decides which files are offered as archives, and refuses trees that the launcher could not
// install from: names equal but for letter case, names the launcher's own files or the published
// documents take.
PublishPlan PlanPublish(const std::vector<SourceFile>& files, uint64_t zip_min_bytes, bool package);

}  // namespace corvane
