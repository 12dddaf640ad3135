#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// Addresses below an update base address B (plain concatenation, no separator added or removed)
// and the local record file of each kind of run.

inline constexpr std::string_view kManifestName = "update.json";
inline constexpr std::string_view kPackageDescriptionName = "release.json";

// B + "/" + manifest name.
std::string ManifestAddress(std::string_view base, std::string_view manifest_name);
// B + "/" + File, with ".zip" appended for an archive.
std::string EntryAddress(std::string_view base, std::string_view file, bool is_zip);
// B + "complete/release.json".
std::string PackageDescriptionAddress(std::string_view base);
// B + "complete/" + File, every "\\" and then every "\" turned into "/".
std::string PackageAddress(std::string_view base, std::string_view file);

// "data\update.local" for the client update (mode 0), "data\update<server id>.local" for a zone.
std::string RecordFileNameFor(int32_t mode, int32_t server_id);

}  // namespace corvane
