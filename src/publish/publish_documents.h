#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/manifest_entry.h"

namespace corvane {

// The documents of a published tree, in UTF-8. Files are code page 936 texts and are written
// converted; keys appear in the order the launcher's documents list them.

// update.json: a list with one entry object per line.
std::string ManifestText(const std::vector<TManifestEntry>& entries);

// release.json: the full package's File, the MD5 text of the package and its size.
std::string ReleaseText(std::string_view file, std::string_view md5, int64_t size);

}  // namespace corvane
