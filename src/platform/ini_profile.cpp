#include "platform/ini_profile.h"

#include <mutex>

#include "platform/codepage.h"
#include "platform/fs.h"
#include "platform/ini_document.h"

namespace corvane {
namespace {

// Settings files are a few kilobytes; anything far larger is not one of ours.
constexpr size_t kMaxProfileFileBytes = 16u << 20;

// Serialises read-modify-write cycles of this process so that two threads writing different keys
// of one file do not lose each other's change.
std::mutex& WriteLock() {
  static std::mutex lock;
  return lock;
}

// Cuts to the limit without leaving half of a double-byte character at the end.
std::string CutToLimit(std::string value) {
  if (value.size() <= kProfileValueLimit) return value;
  size_t end = 0;
  while (end < kProfileValueLimit) {
    const size_t width = IsAnsiLeadByte(static_cast<unsigned char>(value[end])) ? 2 : 1;
    if (end + width > kProfileValueLimit) break;
    end += width;
  }
  value.resize(end);
  return value;
}

enum class EditResult { kChanged, kUnchanged, kRefused };

template <typename Edit>
bool EditProfile(std::string_view path, Edit edit) {
  std::lock_guard<std::mutex> guard(WriteLock());
  std::string text;
  if (FileExists(path)) {
    std::optional<std::string> content = ReadWholeFile(path, kMaxProfileFileBytes);
    if (!content) return false;
    text = std::move(*content);
  }
  IniDocument document(text);
  switch (edit(document)) {
    case EditResult::kChanged:
      return ReplaceFileContent(path, document.Text());
    case EditResult::kUnchanged:
      return true;
    case EditResult::kRefused:
      return false;
  }
  return false;
}

}  // namespace

std::string GetProfileText(std::string_view path, std::string_view section, std::string_view key,
                           std::string_view fallback) {
  std::optional<std::string> content = ReadWholeFile(path, kMaxProfileFileBytes);
  std::optional<std::string> value;
  if (content) value = IniDocument(*content).Find(section, key);
  return CutToLimit(value ? std::move(*value) : std::string(fallback));
}

bool WriteProfileText(std::string_view path, std::string_view section, std::string_view key,
                      std::string_view value) {
  return EditProfile(path, [&](IniDocument& document) {
    return document.Set(section, key, value) ? EditResult::kChanged : EditResult::kRefused;
  });
}

bool EraseProfileSection(std::string_view path, std::string_view section) {
  if (!FileExists(path)) return true;
  return EditProfile(path, [&](IniDocument& document) {
    return document.EraseSection(section) ? EditResult::kChanged : EditResult::kUnchanged;
  });
}

}  // namespace corvane
