#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

// A new file that takes the place of target only when it is complete: it is written under a
// temporary name in target's folder and renamed over target by Commit. Dropped without Commit,
// it removes its temporary file and leaves target as it was.
class ReplacementFile {
public:
  // Nothing when no temporary file can be created in target's folder.
  static std::unique_ptr<ReplacementFile> Create(std::string_view target);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  bool Append(std::span<const uint8_t> bytes);
  // Overwrites bytes already written at offset, then goes on appending at the end.
  bool Patch(uint64_t offset, std::span<const uint8_t> bytes);
  uint64_t Size() const { return size_; }

  // Closes the file and renames it over target; a read-only target is made writable first.
  bool Commit();

private:
  ReplacementFile(std::string target, std::filesystem::path temp, std::ofstream out)
      : target_(std::move(target)), temp_(std::move(temp)), out_(std::move(out)) {}

  std::string target_;
  std::filesystem::path temp_;
  std::ofstream out_;
  uint64_t size_ = 0;
  bool committed_ = false;
};

}  // namespace corvane
