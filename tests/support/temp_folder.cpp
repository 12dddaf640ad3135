#include "support/temp_folder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace corvane::test {
std::filesystem::path FsPath(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// A name nobody else holds, made by creating it (which fails for one that exists).
TempFolder::TempFolder() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) throw std::runtime_error("no temporary folder");
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "corvane-test-%08x", static_cast<unsigned>(random()));
    const std::filesystem::path folder = base / name;
    if (std::filesystem::create_directory(folder, error)) {
      path_ = folder.string() + "/";
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::path root = FsPath(path_);
#ifdef _WIN32
  // The long form, so that paths past 260 characters inside go too.
  root = std::filesystem::path(L"\\\\?\\" + std::filesystem::absolute(root, ignored).make_preferred().wstring());
#endif
  // Read-only files inside must not keep the folder from going away.
  std::error_code walk;
  for (std::filesystem::recursive_directory_iterator it(root, walk), end; !walk && it != end; it.increment(walk)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
  }
  std::filesystem::remove_all(root, ignored);
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // In one piece: byte by byte costs seconds per megabyte under the sanitizers.
  std::ostringstream content;
  content << in.rdbuf();
  return std::move(content).str();
}

}  // namespace corvane::test
