#include "manifest/safe_relative_path.h"

#include <algorithm>
#include <string>

#include "platform/codepage.h"

namespace corvane {
namespace {

template <typename Char>
bool IsSeparator(Char c) {
  return c == Char('\\') || c == Char('/');
}

// ".." and the names that Windows trims down to it or to nothing ("...", ".. ").
template <typename Char>
bool IsDotsAndBlanks(std::basic_string_view<Char> part) {
  if (part.empty() || (part.size() == 1 && part.front() == Char('.'))) return false;
  return std::all_of(part.begin(), part.end(), [](Char c) { return c == Char('.') || c == Char(' '); });
}

// name: decoded characters, or bytes where they decode to themselves.
template <typename Char>
bool IsSafeName(std::basic_string_view<Char> name) {
  if (name.empty() || IsSeparator(name.front())) return false;
  size_t part_start = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const Char c = name[i];
    if (c < Char(0x20) || c == Char(':')) return false;
    if (IsSeparator(c)) {
      if (IsDotsAndBlanks(name.substr(part_start, i - part_start))) return false;
      part_start = i + 1;
    }
  }
  const std::basic_string_view<Char> last = name.substr(part_start);
  return !last.empty() && !IsDotsAndBlanks(last);
}

}  // namespace

bool IsSafeRelativePath(std::string_view file) {
  // Code page 936 decodes ASCII to itself, and most names are ASCII: they need no decoding.
  if (std::all_of(file.begin(), file.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return IsSafeName(file);
  }
  const std::u16string wide = AnsiToWide(file);
  return IsSafeName(std::u16string_view(wide));
}

}  // namespace corvane
