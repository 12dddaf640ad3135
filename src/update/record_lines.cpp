/*
 * Splits the record file's text into lines and each line into name, hash and stamp, leniently, and
 * builds lines the other way. A line built from values that RecordLineReadsBack accepts splits
 * back to those same values, because the split comes at the first '=' and at the first '-' after
 * it.
 */
#include "update/record_lines.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>

namespace corvane {
namespace {

// Optional sign and decimal digits making up the whole text, within 32 bits; else 0.
int32_t StampFromText(std::string_view text) {
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  // from_chars takes a leading '-' but not '+', so the '+' is stripped here and "+-5" is refused:
  // "-5" reads -5, "+5" reads 5, "+-5" reads 0.
  if (text.empty() || (plus && text.front() == '-')) return 0;
  int32_t stamp = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), stamp);
  // Trailing characters or a value outside 32 bits give 0: "12a" and "3000000000" both read 0.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return stamp;
}

// Whether text holds any of the three characters. A loop of comparisons: searching a set per
// character costs several times more over a record file of tens of thousands of lines.
bool HoldsAnyOf(std::string_view text, char a, char b, char c) {
  return std::any_of(text.begin(), text.end(), [a, b, c](char ch) { return ch == a || ch == b || ch == c; });
}

size_t LineEnd(std::string_view text, size_t start) {
  const auto end = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(),
                                [](char ch) { return ch == '\r' || ch == '\n'; });
  return end == text.end() ? std::string_view::npos : static_cast<size_t>(end - text.begin());
}

}  // namespace

void ForEachLine(std::string_view text, const std::function<void(std::string_view line)>& each_line) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = LineEnd(text, start);
    if (end == std::string_view::npos) {
      each_line(text.substr(start));
      return;
    }
    each_line(text.substr(start, end - start));
    start = end + 1;
    // CR LF is one line end: "a\r\nb" gives "a" and "b", while "a\n\rb" gives "a", an empty line
    // and "b". A final line end adds no empty line.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

std::optional<RecordLineParts> SplitRecordLine(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view value = line.substr(equals + 1);
  const size_t dash = value.find('-');
  // An empty hash is refused, so "a=-5" gives none, while "a=h-" gives stamp 0.
  if (dash == std::string_view::npos || dash == 0) return std::nullopt;
  return RecordLineParts{line.substr(0, equals), value.substr(0, dash),
                         StampFromText(value.substr(dash + 1, kMaxStampChars))};
}

std::optional<TLocalFileInfo> ParseRecordLine(std::string_view line) {
  const std::optional<RecordLineParts> parts = SplitRecordLine(line);
  if (!parts) return std::nullopt;
  return TLocalFileInfo{std::string(parts->name), std::string(parts->hash), parts->stamp, false};
}

void AppendRecordLine(std::string& lines, std::string_view name, std::string_view hash, int64_t stamp) {
  lines.append(name);
  lines += '=';
  lines.append(hash);
  lines += '-';
  char digits[24];
  // 24 characters hold every 64-bit number.
  lines.append(digits, std::to_chars(std::begin(digits), std::end(digits), stamp).ptr);
}

std::string FormatRecordLine(const TLocalFileInfo& record) {
  std::string line;
  AppendRecordLine(line, record.FileName, record.FileHash, record.Stamp);
  return line;
}

bool RecordLineReadsBack(std::string_view name, std::string_view hash, int64_t stamp) {
  // The stamp is 64-bit here, and one outside 32 bits would be written but read back as 0.
  return !HoldsAnyOf(name, '=', '\r', '\n') && !hash.empty() && !HoldsAnyOf(hash, '-', '\r', '\n') &&
         stamp >= INT32_MIN && stamp <= INT32_MAX;
}

}  // namespace corvane
