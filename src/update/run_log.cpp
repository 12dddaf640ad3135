/*
 * Builds the update run's log file: a local-time prefix for each line, the CR LF joined content,
 * the replacement of the file in the launcher folder, and a sentence for when that write fails.
 * The caller gathers lines with LogTimePrefix, then calls WriteRunLog, and on false can report
 * RunLogFailure.
 */
#include "update/run_log.h"

#include <cstdint>
#include <cstdio>

#include "base/date_time.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "platform/local_time.h"

namespace corvane {

std::string LogTimePrefix(std::chrono::system_clock::time_point moment) {
  using std::chrono::milliseconds;
  const int64_t utc_ms = std::chrono::duration_cast<milliseconds>(moment.time_since_epoch()).count();
  // The offset is multiplied by 60000, so it counts minutes; an offset of 480 adds 28,800,000 ms.
  const int64_t local_ms = utc_ms + int64_t{LocalUtcOffset()} * 60000;
  // Floor division keeps moments before 1970 on the earlier day: -1 ms gives day -1 and ms_of_day
  // one below kMsPerDay, never a negative time of day.
  const int64_t days_since_1970 = FloorDiv(local_ms, kMsPerDay);
  const int64_t ms_of_day = FloorMod(local_ms, kMsPerDay);
  // Adding DaysFromCivil(1970, 1, 1) moves the count from 1970 onto the day count that
  // CivilFromDays reads.
  const CivilDate date = CivilFromDays(days_since_1970 + DaysFromCivil(1970, 1, 1));
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d.%03d ", static_cast<long long>(date.year),
                date.month, date.day, static_cast<int>(ms_of_day / 3600000), static_cast<int>(ms_of_day / 60000 % 60),
                static_cast<int>(ms_of_day / 1000 % 60), static_cast<int>(ms_of_day % 1000));
  return text;
}

std::string RunLogContent(const std::vector<std::string>& lines) {
  std::string content;
  for (const std::string& line : lines) content += line + "\r\n";
  return content;
}

std::string RunLogFailure(std::string_view launcher_folder, size_t content_bytes) {
  const std::string path = std::string(launcher_folder) + std::string(kRunLogName);
  const std::optional<uint64_t> free_bytes = FreeDiskBytes(launcher_folder);
  // A new file is written beside the old one: it needs room for all of it, plus a block.
  const bool full = free_bytes && *free_bytes < content_bytes + 4096;
  // With free space unknown, full stays false and the general sentence is used; 1000 content bytes
  // with 4500 free count as full, since 1000 + 4096 = 5096.
  return Utf8ToAnsi(full ? "无法写入运行日志，磁盘空间不足: " : "无法写入运行日志: ") + path;
}

bool WriteRunLog(std::string_view launcher_folder, const std::vector<std::string>& lines) {
  // An empty run leaves any earlier log file untouched.
  if (lines.empty()) return true;
  return ReplaceFileContent(std::string(launcher_folder) + std::string(kRunLogName), RunLogContent(lines));
}

}  // namespace corvane
