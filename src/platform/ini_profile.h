#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Key-by-key access to INI files by full path, with the semantics of the system's profile
// functions. Every call opens the file anew, so writes of other programs are seen at once.

inline constexpr size_t kProfileValueLimit = 2047;

// The value (at most 2047 characters), or fallback when the file, the section or the key is missing.
std::string GetProfileText(std::string_view path, std::string_view section, std::string_view key,
                           std::string_view fallback);

// Sets one key, creating the file or the section as needed. Writes a new file and renames it over
// the old one. False when the write is refused (read-only file, missing folder, unstorable text).
bool WriteProfileText(std::string_view path, std::string_view section, std::string_view key,
                      std::string_view value);

// Removes a whole section; true also when there was nothing to remove.
bool EraseProfileSection(std::string_view path, std::string_view section);

}  // namespace corvane
