#include "update/read_file_text.h"

#include <memory>

#include "platform/mapped_file.h"

namespace corvane {
namespace {

constexpr size_t kViewBytes = 0x400000;

}  // namespace

std::optional<std::string> ReadFileText(std::string_view path, size_t max_bytes, std::string& error_text) {
  const std::unique_ptr<MappedFile> file = MappedFile::Open(path, error_text);
  if (!file) return std::nullopt;
  if (file->Size() > max_bytes) {
    error_text = "file larger than " + std::to_string(max_bytes) + " bytes";
    return std::nullopt;
  }
  std::string text;
  text.reserve(static_cast<size_t>(file->Size()));
  for (uint64_t offset = 0; offset < file->Size(); offset += kViewBytes) {
    const std::optional<MappedView> view = file->MapView(offset, kViewBytes, error_text);
    if (!view) return std::nullopt;
    text.append(reinterpret_cast<const char*>(view->Data()), view->Size());
  }
  return text;
}

}  // namespace corvane
