#pragma once

#include <filesystem>
#include <string>

namespace corvane::test {

// Fixture paths are UTF-8 names; a path made from a narrow text would go through the ANSI code
// page on Windows and lose every Chinese name.
inline std::filesystem::path U8Path(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

inline std::string U8Text(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace corvane::test
