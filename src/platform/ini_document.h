#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The text of an INI file, read and edited with the rules of the system's profile functions:
// section and key names compared without regard to ASCII case, the first match wins, values
// trimmed of blanks and of one pair of enclosing quotes, ";" lines are comments. Edits keep every
// line they do not touch byte for byte, line ends included.
class IniDocument {
public:
  explicit IniDocument(std::string_view text);

  // The value of the first key of that name in a section of that name, or nothing.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

  // Replaces the first matching key's value, or appends the key at the end of the first section
  // of that name, or appends the section at the end. False (and no change) when a name or the
  // value cannot be stored in a line: line breaks, "=" in a key, "]" in a section name.
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  // Removes the first matching key line; false when there is none.
  bool Remove(std::string_view section, std::string_view key);
  // Removes every section of that name with all its lines; false when there is none.
  bool EraseSection(std::string_view section);

  std::string Text() const;

private:
  enum class LineKind { kBlank, kComment, kSection, kKey };
  struct Line {
    std::string text;    // without its line end
    std::string ending;  // "\r\n", "\n", "\r" or "" for a last line without one
    LineKind kind;
    std::string name;    // section or key name, trimmed
  };

  static Line ParseLine(std::string text, std::string ending);
  // Index of the first key line matching (section, key), or npos.
  size_t FindKeyLine(std::string_view section, std::string_view key) const;
  std::string NewLineEnding() const;
  void Insert(size_t index, std::string text);

  std::vector<Line> lines_;
};

// Trims blanks (space, tab) from both ends.
std::string_view TrimBlanks(std::string_view text);
// ASCII case-insensitive equality.
bool SameTextAscii(std::string_view a, std::string_view b);

}  // namespace corvane
