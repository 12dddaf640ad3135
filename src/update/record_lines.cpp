#include "update/record_lines.h"

#include <charconv>
#include <cstdint>

namespace corvane {
namespace {

// Optional sign and decimal digits making up the whole text, within 32 bits; else 0.
int32_t StampFromText(std::string_view text) {
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && text.front() == '-')) return 0;
  int32_t stamp = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), stamp);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return stamp;
}

}  // namespace

void ForEachLine(std::string_view text, const std::function<void(std::string_view line)>& each_line) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      each_line(text.substr(start));
      return;
    }
    each_line(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

std::optional<TLocalFileInfo> ParseRecordLine(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view value = line.substr(equals + 1);
  const size_t dash = value.find('-');
  if (dash == std::string_view::npos || dash == 0) return std::nullopt;
  TLocalFileInfo record;
  record.FileName = std::string(line.substr(0, equals));
  record.FileHash = std::string(value.substr(0, dash));
  record.Stamp = StampFromText(value.substr(dash + 1, kMaxStampChars));
  return record;
}

std::string FormatRecordLine(const TLocalFileInfo& record) {
  return record.FileName + "=" + record.FileHash + "-" + std::to_string(record.Stamp);
}

bool RecordLineReadsBack(const TLocalFileInfo& record) {
  return record.FileName.find_first_of("=\r\n") == std::string::npos && !record.FileHash.empty() &&
         record.FileHash.find_first_of("-\r\n") == std::string::npos && record.Stamp >= INT32_MIN &&
         record.Stamp <= INT32_MAX;
}

}  // namespace corvane
