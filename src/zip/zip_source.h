#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

// The std::filesystem form of a program path (code page 936, "\" or "/" between folders).
std::filesystem::path NativeFilePath(std::string_view program_path);

// Random-access bytes of an archive.
class ZipSource {
public:
  virtual ~ZipSource() = default;
  virtual uint64_t Size() const = 0;
  // Fills out from offset; false unless every byte was there.
  virtual bool ReadAt(uint64_t offset, std::span<uint8_t> out) = 0;
};

// A file opened for reading; its size is taken once, when it is opened.
class ZipFileSource final : public ZipSource {
public:
  // Nothing when the file cannot be opened or is not a regular file.
  static std::unique_ptr<ZipFileSource> Open(std::string_view path);

  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, std::span<uint8_t> out) override;

private:
  ZipFileSource(std::ifstream in, uint64_t size) : in_(std::move(in)), size_(size) {}

  std::ifstream in_;
  uint64_t size_;
};

// Bytes held in memory.
class ZipMemorySource final : public ZipSource {
public:
  explicit ZipMemorySource(std::string bytes) : bytes_(std::move(bytes)) {}

  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, std::span<uint8_t> out) override;

private:
  std::string bytes_;
};

}  // namespace corvane
