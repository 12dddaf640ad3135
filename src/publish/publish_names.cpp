/*
 * Turns the UTF-8 parts of a found path into a manifest File and gives a case-folded key for
 * comparing names. Each part is checked on its own first, then the joined code page 936 name must
 * pass both the relative-path check and the zip entry-name encoding. The first failing check
 * decides the problem sentence.
 */
#include "publish/publish_names.h"

#include "platform/codepage.h"
#include "manifest/safe_relative_path.h"
#include "zip/zip_entry_name.h"

namespace corvane {
namespace {

// Why one part of the path cannot be a file or folder name on the player's machine, or "".
std::string PartProblem(const std::string& part) {
  if (part.empty()) return "has an empty name";
  if (!IsWellFormedUtf8(part)) return "is not UTF-8 text";
  // A round trip through code page 936 that does not give back the same bytes means some character
  // of the part has no code page 936 form.
  if (AnsiToUtf8(Utf8ToAnsi(part)) != part) return "holds characters that code page 936 cannot write";
  if (part.find('\\') != std::string::npos) return "holds a backslash, which the launcher reads as a folder separator";
  if (part.back() == '.' || part.back() == ' ') return "ends with a dot or a blank, which Windows drops";
  return {};
}

char16_t FoldedLetter(char16_t c) {
  const auto in = [c](char16_t first, char16_t last) { return c >= first && c <= last; };
  if (in(u'A', u'Z') || in(u'\u0391', u'\u03A9') || in(u'\u0410', u'\u042F')) return static_cast<char16_t>(c + 0x20);
  // These Cyrillic capitals sit 0x50 below their small letters, unlike the main block: U+0401
  // becomes U+0451.
  if (in(u'\u0400', u'\u040F')) return static_cast<char16_t>(c + 0x50);
  if (in(u'\uFF21', u'\uFF3A')) return static_cast<char16_t>(c + 0x20);
  return c;
}

}  // namespace

std::string PublishedFileName(const std::vector<std::string>& parts, std::string& problem) {
  std::string file;
  for (const std::string& part : parts) {
    problem = PartProblem(part);
    if (!problem.empty()) return {};
    if (!file.empty()) file += '\\';
    file += Utf8ToAnsi(part);
  }
  if (file.empty() || !IsSafeRelativePath(file) || !EncodeEntryName(file)) {
    problem = "is not a name the launcher installs (a device name such as CON or NUL, a name of dots, or one of "
              "the characters < > : \" | ? * or a control character)";
    return {};
  }
  problem.clear();
  return file;
}

std::u16string FoldedName(std::string_view file) {
  std::u16string folded = AnsiToWide(file);
  for (char16_t& c : folded) c = FoldedLetter(c);
  return folded;
}

}  // namespace corvane
