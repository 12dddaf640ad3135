#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The run log: lines collected during an update run and written when the run ends.

inline constexpr std::string_view kRunLogName = "ErrorLog.txt";

// "yyyy-mm-dd hh:nn:ss.zzz " for a moment, in local time: the start of every log line.
std::string LogTimePrefix(std::chrono::system_clock::time_point moment);

// The file content: every line followed by CR LF.
std::string RunLogContent(const std::vector<std::string>& lines);

// Replaces ErrorLog.txt in the launcher folder (ending with a separator) with the lines, in one
// step. Without lines nothing is written and the result is true.
bool WriteRunLog(std::string_view launcher_folder, const std::vector<std::string>& lines);

// Why ErrorLog.txt of content_bytes could not be written there, as a sentence (code page 936).
std::string RunLogFailure(std::string_view launcher_folder, size_t content_bytes);

}  // namespace corvane
