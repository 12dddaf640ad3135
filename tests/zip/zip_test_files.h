#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace corvane::test {

// Every file and folder below root, as paths relative to it with "/" between folders; folders
// end with "/".
inline std::set<std::string> TreeBelow(const std::string& root) {
  std::set<std::string> tree;
  const std::filesystem::path base(root);
  const size_t prefix = base.generic_u8string().size() + (root.ends_with('/') ? 0 : 1);
  std::error_code ignored;
  for (const auto& item : std::filesystem::recursive_directory_iterator(base, ignored)) {
    const std::u8string path = item.path().generic_u8string();
    std::string name(path.begin() + static_cast<std::ptrdiff_t>(prefix), path.end());
    if (item.is_directory()) name += "/";
    tree.insert(name);
  }
  return tree;
}

// Deterministic bytes that deflate cannot shrink much.
inline std::string NoisyBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// Deterministic bytes that deflate shrinks well.
inline std::string TextBytes(size_t size) {
  std::string bytes;
  for (int line = 0; bytes.size() < size; ++line) bytes += "line " + std::to_string(line) + " of the test text\n";
  bytes.resize(size);
  return bytes;
}

}  // namespace corvane::test
