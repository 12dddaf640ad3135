#pragma once

#include <filesystem>
#include <string>

namespace corvane::test {

// A new empty folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, ending with "/".
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

private:
  std::string path_;
};

// The std::filesystem form of a fixture path (UTF-8 names, as NativePath gives them): also on
// Windows, where a path made from a narrow string goes through the ANSI code page.
std::filesystem::path FsPath(const std::string& path);

// Whole-file helpers for fixtures.
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);

}  // namespace corvane::test
