#include "manifest/safe_relative_path.h"

#include <string>

#include "platform/codepage.h"

namespace corvane {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// ".." and the names that Windows trims down to it or to nothing ("...", ".. ").
bool IsDotsAndBlanks(std::u16string_view part) {
  if (part.empty() || part == u".") return false;
  return part.find_first_not_of(u". ") == std::u16string_view::npos;
}

}  // namespace

bool IsSafeRelativePath(std::string_view file) {
  const std::u16string wide = AnsiToWide(file);
  const std::u16string_view name = wide;
  if (name.empty() || IsSeparator(name.front())) return false;
  size_t part_start = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c < 0x20 || c == u':') return false;
    if (IsSeparator(c)) {
      if (IsDotsAndBlanks(name.substr(part_start, i - part_start))) return false;
      part_start = i + 1;
    }
  }
  const std::u16string_view last = name.substr(part_start);
  return !last.empty() && !IsDotsAndBlanks(last);
}

}  // namespace corvane
