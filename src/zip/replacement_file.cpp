/*
 * Writes a file's new contents under a temporary name and puts them in place by a rename. Create
 * finds a free temporary name, Append and Patch write through the open stream while size_ counts
 * the appended bytes, and Commit closes the stream and renames. The destructor removes the
 * temporary file unless Commit succeeded.
 */
#include "zip/replacement_file.h"

#include <system_error>

#include "platform/fs.h"
#include "zip/zip_source.h"

namespace corvane {
namespace {

constexpr int kNameAttempts = 100;

}  // namespace

std::unique_ptr<ReplacementFile> ReplacementFile::Create(std::string_view target) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // A name the update run recognises, so that a crash's leftover is removed by the next run.
    const std::filesystem::path temp = NativeFilePath(NewReplacementPath(target));
    std::error_code error;
    // A name that exists, or whose existence cannot be checked, is passed over and the next
    // attempt asks for another; after kNameAttempts tries Create gives up.
    if (std::filesystem::exists(temp, error) || error) continue;
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    // A failure to open is not retried under another name.
    if (!out) return nullptr;
    return std::unique_ptr<ReplacementFile>(new ReplacementFile(std::string(target), temp, std::move(out)));
  }
  return nullptr;
}

ReplacementFile::~ReplacementFile() {
  if (committed_) return;
  out_.close();
  std::error_code ignored;
  std::filesystem::remove(temp_, ignored);
}

bool ReplacementFile::Append(std::span<const uint8_t> bytes) {
  out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out_) return false;
  size_ += bytes.size();
  return true;
}

bool ReplacementFile::Patch(uint64_t offset, std::span<const uint8_t> bytes) {
  // The range must lie within the bytes already appended: with size 100, 4 bytes at offset 96 pass
  // and 5 fail; the comparison is written so offset plus length cannot overflow.
  if (offset > size_ || bytes.size() > size_ - offset) return false;
  out_.seekp(static_cast<std::streamoff>(offset));
  out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Seeking back to the end lets the next Append continue after the last byte.
  out_.seekp(0, std::ios::end);
  return static_cast<bool>(out_);
}

bool ReplacementFile::Commit() {
  out_.close();
  if (out_.fail()) return false;
  if (IsFileReadOnly(target_)) ResetFileAttributes(target_);
  std::error_code error;
  std::filesystem::rename(temp_, NativeFilePath(target_), error);
  // After a failed rename committed_ stays false, so the destructor still removes the temporary
  // file.
  committed_ = !error;
  return committed_;
}

}  // namespace corvane
