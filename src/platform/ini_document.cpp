/*
 * Holds an INI text as a list of lines, each with its text, its original ending, and a kind and
 * name parsed once, so Text gives back unchanged lines byte for byte. Lookups walk the lines in
 * order, tracking whether the last header matched; names are compared with ASCII case folding that
 * leaves double-byte characters intact. Set either rewrites an existing key line or adds a line
 * (and a header when needed) through Insert, which gives new lines the document's first line
 * ending. A section name may appear more than once: lookups search every occurrence, new keys go
 * into the first.
 */
#include "platform/ini_document.h"

#include "platform/codepage.h"

namespace corvane {
namespace {

constexpr size_t kNpos = std::string::npos;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// A value wholly in single or double quotes loses them.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

// Only spaces and tabs count; all-blank text gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Lead bytes are 0x81 or above and so never folded; their trail may equal an ASCII letter's code,
// which is why it must not be folded.
bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    // The trail byte of a double-byte character is compared as it is.
    if (i + 1 < a.size() && IsAnsiDoubleByte(static_cast<unsigned char>(a[i]), static_cast<unsigned char>(a[i + 1]))) {
      ++i;
      if (a[i] != b[i]) return false;
    }
  }
  return true;
}

IniDocument::IniDocument(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    // Each of "\r", "\n" and "\r\n" ends a line, and the ending is kept for Text. A final line
    // without one gets an empty ending, and text ending in a break adds no empty last line.
    const size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      lines_.push_back(ParseLine(std::string(text.substr(pos)), ""));
      break;
    }
    // "a\r\nb" gives "a" with ending "\r\n", then "b" with ""; a lone "\r" is a one-byte ending.
    const size_t ending_length = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
    lines_.push_back(ParseLine(std::string(text.substr(pos, end - pos)), std::string(text.substr(end, ending_length))));
    pos = end + ending_length;
  }
}

IniDocument::Line IniDocument::ParseLine(std::string text, std::string ending) {
  Line line{std::move(text), std::move(ending), LineKind::kBlank, {}};
  const std::string_view body = TrimBlanks(line.text);
  if (body.empty()) return line;
  // The first non-blank character decides the kind; any other line, even without "=", is a key
  // line.
  if (body.front() == ';') {
    line.kind = LineKind::kComment;
  } else if (body.front() == '[') {
    line.kind = LineKind::kSection;
    // The name runs to the last "]", or to the end when there is none: "[ab" names "ab" and
    // "[a]b]" names "a]b".
    const size_t close = body.rfind(']');
    line.name = TrimBlanks(body.substr(1, close == 0 || close == std::string_view::npos ? kNpos : close - 1));
  } else {
    line.kind = LineKind::kKey;
    // Without "=", the whole trimmed body is the name.
    line.name = TrimBlanks(body.substr(0, body.find('=')));
  }
  return line;
}

size_t IniDocument::FindKeyLine(std::string_view section, std::string_view key) const {
  // Names in the file are trimmed, so the names asked for are too.
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  // Lines before the first header belong to no section and are never matched, even for an empty
  // section name.
  bool inside = false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == LineKind::kSection) {
      inside = SameTextAscii(line.name, section);
    } else if (inside && line.kind == LineKind::kKey && SameTextAscii(line.name, key)) {
      return i;
    }
  }
  return kNpos;
}

std::optional<std::string> IniDocument::Find(std::string_view section, std::string_view key) const {
  const size_t index = FindKeyLine(section, key);
  if (index == kNpos) return std::nullopt;
  const std::string_view text = lines_[index].text;
  const size_t equals = text.find('=');
  // A key line without "=" reads as an empty value.
  if (equals == std::string_view::npos) return std::string();
  // The value is trimmed before quotes are taken off, so '  "a b"  ' gives a b with its inner
  // blank.
  return std::string(Unquote(TrimBlanks(text.substr(equals + 1))));
}

std::string IniDocument::NewLineEnding() const {
  for (const Line& line : lines_) {
    if (!line.ending.empty()) return line.ending;
  }
  // A document whose lines all lack endings, or that has no lines, falls back to CRLF.
  return "\r\n";
}

void IniDocument::Insert(size_t index, std::string text) {
  // The line that was last may lack an ending; without one, Text would join it to the new line.
  if (index > 0 && lines_[index - 1].ending.empty()) lines_[index - 1].ending = NewLineEnding();
  Line line = ParseLine(std::move(text), NewLineEnding());
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view trimmed_key = TrimBlanks(key);
  const std::string_view trimmed_section = TrimBlanks(section);
  // Refuses what Text could not give back as the same key: a line break splits the line, "=" ends
  // the name early, a leading "[" or ";" makes a header or comment, and "]" ends the header early.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) || trimmed_key.empty() ||
      trimmed_key.find('=') != std::string_view::npos || trimmed_key.front() == '[' || trimmed_key.front() == ';' ||
      trimmed_section.find(']') != std::string_view::npos) {
    return false;
  }
  const size_t existing = FindKeyLine(section, key);
  if (existing != kNpos) {
    // The key keeps the spelling it has in the file.
    lines_[existing].text = lines_[existing].name + "=" + std::string(value);
    return true;
  }
  std::string line_text = std::string(trimmed_key) + "=" + std::string(value);
  // After the last key line of the first section of that name (or its header).
  size_t insert_at = kNpos;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == LineKind::kSection) {
      // Stops at the first header after a match, so only the first section of that name gets the
      // key; when it has no key lines, the key goes right after its header.
      if (insert_at != kNpos) break;
      if (SameTextAscii(lines_[i].name, trimmed_section)) insert_at = i + 1;
    } else if (insert_at != kNpos && lines_[i].kind == LineKind::kKey) {
      insert_at = i + 1;
    }
  }
  // A missing section is added at the end; the post-increment places the key just below the new
  // header.
  if (insert_at == kNpos) {
    insert_at = lines_.size();
    Insert(insert_at++, "[" + std::string(trimmed_section) + "]");
  }
  Insert(insert_at, std::move(line_text));
  return true;
}

bool IniDocument::Remove(std::string_view section, std::string_view key) {
  // Only the first matching key line goes; a later duplicate stays and is found next time.
  const size_t index = FindKeyLine(section, key);
  if (index == kNpos) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

bool IniDocument::EraseSection(std::string_view section) {
  section = TrimBlanks(section);
  std::vector<Line> kept;
  kept.reserve(lines_.size());
  bool inside = false;
  for (Line& line : lines_) {
    // Each header resets inside, so every section of that name goes, with its header and all lines
    // up to the next header.
    if (line.kind == LineKind::kSection) inside = SameTextAscii(line.name, section);
    if (!inside) kept.push_back(std::move(line));
  }
  // Lines are only ever dropped, so a smaller count means a section matched.
  const bool erased = kept.size() != lines_.size();
  lines_ = std::move(kept);
  return erased;
}

std::string IniDocument::Text() const {
  std::string text;
  for (const Line& line : lines_) {
    text += line.text;
    text += line.ending;
  }
  return text;
}

}  // namespace corvane
