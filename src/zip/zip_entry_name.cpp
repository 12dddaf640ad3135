/*
 * Turns stored entry names into checked relative paths in the program's code page, and turns
 * program paths into stored names. A name is decoded to UTF-16 (UTF-8 when flagged, the code page
 * otherwise) and split at either separator by SplitSafely. Every component must pass
 * IsSafeComponent before EntryTargetOf joins the components with "\" or keeps only the last one.
 * EncodeEntryName runs a program path through the same split. EntryNameIs compares only the last
 * component and tries two readings of an unflagged name.
 */
#include "zip/zip_entry_name.h"

#include <array>
#include <vector>

#include "platform/codepage.h"
#include "zip/zip_format.h"

namespace corvane {
namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

bool IsForbiddenCharacter(char16_t c) {
  return c < 0x20 || std::u16string_view(u"<>:\"|?*").find(c) != std::u16string_view::npos;
}

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// CON, NUL, COM1 and the like name devices on Windows whatever extension follows.
bool IsDeviceName(std::u16string_view component) {
  // Only the part before the first dot counts, with trailing blanks dropped, so "con.txt" gives
  // "con" and "NUL .log" gives "NUL".
  std::u16string base(component.substr(0, component.find(u'.')));
  while (!base.empty() && base.back() == u' ') base.pop_back();
  // Only ASCII letters are folded, which makes the comparison case-insensitive for these names
  // alone.
  for (char16_t& c : base) c = AsciiUpper(c);
  static constexpr std::array<std::u16string_view, 4> kPlain = {u"CON", u"PRN", u"AUX", u"NUL"};
  for (std::u16string_view name : kPlain) {
    if (base == name) return true;
  }
  // A port name counts only with a single digit from 1 to 9: "COM1" is a device, while "COM0" and
  // "COM10" are not.
  const bool numbered_port = base.size() == 4 && (base.starts_with(u"COM") || base.starts_with(u"LPT"));
  return numbered_port && base[3] >= u'1' && base[3] <= u'9';
}

// Only dots and blanks: "..", and forms that Windows shortens to it.
bool IsDotsAndBlanks(std::u16string_view component) {
  // Matches "..", " ." or "... ". An empty component would match too, but SplitSafely drops empty
  // and "." components before calling.
  return component.find_first_not_of(u". ") == std::u16string_view::npos;
}

bool IsSafeComponent(std::u16string_view component) {
  if (IsDotsAndBlanks(component) || IsDeviceName(component)) return false;
  for (char16_t c : component) {
    if (IsForbiddenCharacter(c)) return false;
  }
  // A component whose text changes on the round trip through the program's code page is refused,
  // so every accepted name can be written back as program text.
  return AnsiToWide(WideToAnsi(component)) == component;
}

struct SplitName {
  std::vector<std::u16string> components;  // without empty and "." components
  bool is_folder = false;                  // the name ends with a separator (or "/.")
};

std::optional<SplitName> SplitSafely(std::u16string_view name) {
  // A leading separator makes the name absolute, so it is refused before splitting. A drive
  // letter's colon is caught later as a forbidden character.
  if (name.empty() || IsSeparator(name.front())) return std::nullopt;
  SplitName split;
  size_t begin = 0;
  for (;;) {
    size_t end = begin;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::u16string_view component = name.substr(begin, end - begin);
    const bool last = end == name.size();
    // Empty and "." components are dropped, and the last one decides is_folder. Example: "a//b/"
    // gives components a and b with is_folder true.
    if (component.empty() || component == u".") {
      split.is_folder = last;
    } else if (IsSafeComponent(component)) {
      split.components.emplace_back(component);
    } else {
      return std::nullopt;
    }
    if (last) return split;
    begin = end + 1;
  }
}

std::u16string WideEntryName(const ZipEntry& entry) {
  // The UTF-8 flag alone decides the decoding.
  return (entry.flags & zip_format::kFlagUtf8Name) != 0 ? Utf8ToWide(entry.raw_name) : AnsiToWide(entry.raw_name);
}

std::u16string Join(const std::vector<std::u16string>& components, char16_t separator) {
  std::u16string joined;
  for (const std::u16string& component : components) {
    if (!joined.empty()) joined.push_back(separator);
    joined += component;
  }
  return joined;
}

}  // namespace

std::string EntryNameText(const ZipEntry& entry) {
  if ((entry.flags & zip_format::kFlagUtf8Name) == 0) return entry.raw_name;
  return Utf8ToAnsi(entry.raw_name);
}

std::optional<EntryTarget> EntryTargetOf(const ZipEntry& entry, ZipFolders folders) {
  const std::optional<SplitName> split = SplitSafely(WideEntryName(entry));
  if (!split) return std::nullopt;
  EntryTarget target;
  target.is_folder = split->is_folder;
  // A name like "./" or "." is a folder with no components and maps to the target folder itself.
  // As a file it would name nothing, so it is refused.
  if (!target.is_folder && split->components.empty()) return std::nullopt;
  switch (folders) {
    case ZipFolders::kRecreate:
      target.relative_path = WideToAnsi(Join(split->components, u'\\'));
      break;
    case ZipFolders::kFlatten:
      // Flattening drops every folder. A folder entry keeps an empty path and a file keeps its
      // last component.
      if (!target.is_folder) target.relative_path = WideToAnsi(split->components.back());
      break;
  }
  return target;
}

bool IsFolderEntry(const ZipEntry& entry) {
  // Looks only at the stored bytes, without decoding or splitting the name.
  return !entry.raw_name.empty() && (entry.raw_name.back() == '/' || entry.raw_name.back() == '\\');
}

bool EntryNameIs(const ZipEntry& entry, std::string_view file_name) {
  const std::u16string wanted = AnsiToWide(file_name);
  const auto last_component = [](const std::u16string& name) {
    const size_t separator = name.find_last_of(u"/\\");
    return separator == std::u16string::npos ? name : name.substr(separator + 1);
  };
  if ((entry.flags & zip_format::kFlagUtf8Name) != 0) return last_component(Utf8ToWide(entry.raw_name)) == wanted;
  // An unflagged name is also compared as UTF-8, but only when re-encoding the decoded text gives
  // back the stored bytes exactly.
  const std::u16string as_utf8 = Utf8ToWide(entry.raw_name);
  const bool well_formed_utf8 = WideToUtf8(as_utf8) == entry.raw_name;
  return last_component(AnsiToWide(entry.raw_name)) == wanted || (well_formed_utf8 && last_component(as_utf8) == wanted);
}

std::optional<std::string> EncodeEntryName(std::string_view program_path) {
  // The path goes through the same split as an entry name, so a path with "..", a device name or a
  // trailing separator gets no stored form.
  const std::optional<SplitName> split = SplitSafely(AnsiToWide(program_path));
  if (!split || split->is_folder || split->components.empty()) return std::nullopt;
  return WideToUtf8(Join(split->components, u'/'));
}

}  // namespace corvane
