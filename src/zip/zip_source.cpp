/*
 * Gives archive bytes from a file or from memory through reads at an offset, refusing any range
 * past the size known when the source was made.
 */
#include "zip/zip_source.h"

#include <cstring>
#include <system_error>

#include "platform/fs.h"

namespace corvane {

std::filesystem::path NativeFilePath(std::string_view program_path) {
  const std::string native = NativePath(program_path);
  // std::filesystem::path reads the bytes from NativePath as UTF-8.
  return std::filesystem::path(std::u8string(native.begin(), native.end()));
}

std::unique_ptr<ZipFileSource> ZipFileSource::Open(std::string_view path) {
  const std::filesystem::path native = NativeFilePath(path);
  std::error_code error;
  // Folders and missing files are refused here, and the error code keeps is_regular_file from
  // throwing.
  if (!std::filesystem::is_regular_file(native, error)) return nullptr;
  std::ifstream in(native, std::ios::binary);
  if (!in) return nullptr;
  // The size of the opened file, not of whatever the name points at by now.
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  // A failed seek leaves the stream failed or end at -1, and both are refused.
  if (!in || end < 0) return nullptr;
  return std::unique_ptr<ZipFileSource>(new ZipFileSource(std::move(in), static_cast<uint64_t>(end)));
}

bool ZipFileSource::ReadAt(uint64_t offset, std::span<uint8_t> out) {
  // Written as a subtraction so offset plus size cannot overflow; a read ending exactly at the end
  // is allowed.
  if (offset > size_ || out.size() > size_ - offset) return false;
  if (out.empty()) return true;
  // clear() drops an end-of-file or failure state left by an earlier read, which would otherwise
  // make the seek and read do nothing.
  in_.clear();
  in_.seekg(static_cast<std::streamoff>(offset));
  in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // A file that shrank after Open fails here even though the range check passed.
  return in_.good() && static_cast<size_t>(in_.gcount()) == out.size();
}

bool ZipMemorySource::ReadAt(uint64_t offset, std::span<uint8_t> out) {
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
  // memcpy is skipped for an empty span, whose data() may be null.
  if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return true;
}

}  // namespace corvane
