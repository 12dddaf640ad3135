#include "update/read_file_text.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/file_io.h"

namespace corvane {
namespace {

constexpr size_t kPieceBytes = 64 * 1024;

}  // namespace

// Read, not mapped: a file that another program shortens meanwhile just reads shorter.
std::optional<std::string> ReadFileText(std::string_view path, size_t max_bytes, std::string& error_text) {
  SequentialFile file;
  if (!file.Open(path)) {
    error_text = file.ErrorText();
    return std::nullopt;
  }
  std::string text;
  // One block for the whole file as long as it keeps its length: growing piece by piece would
  // copy a manifest of a few MiB many times over.
  if (const std::optional<int64_t> length = FileLength(path); length && *length >= 0) {
    text.reserve(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(*length), max_bytes)) + 1);
  }
  for (;;) {
    const size_t old_size = text.size();
    // One byte beyond the limit tells a file that is too large.
    const size_t room = max_bytes + 1 - old_size;
    // Into the room reserved while there is some; one byte of it tells the end of the file.
    const size_t spare = text.capacity() - old_size;
    text.resize(old_size + std::min(spare > 0 ? spare : kPieceBytes, room));
    const int64_t count = file.Read(text.data() + old_size, text.size() - old_size);
    if (count < 0) {
      error_text = file.ErrorText();
      return std::nullopt;
    }
    text.resize(old_size + static_cast<size_t>(count));
    if (text.size() > max_bytes) {
      error_text = Utf8ToAnsi("文件大于 ") + std::to_string(max_bytes) + Utf8ToAnsi(" 字节");
      return std::nullopt;
    }
    if (count == 0) return text;
  }
}

}  // namespace corvane
