#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "update/local_file_info.h"

namespace corvane {

// The local record file: one line "FileName=FileHash-Stamp" per recorded file, Stamp in signed
// decimal, lines ending with CR LF.

// A larger record file is not read.
inline constexpr size_t kMaxRecordFileBytes = size_t{64} << 20;
// At most this many characters after the "-" are read as the stamp.
inline constexpr size_t kMaxStampChars = 20;

// Calls each_line for every line of text, without its line end. A line ends at CR LF, at a lone
// CR or at a lone LF; text after the last line end is a line too.
void ForEachLine(std::string_view text, const std::function<void(std::string_view line)>& each_line);

// A record line's parts, as views into the line.
struct RecordLineParts {
  std::string_view name;
  std::string_view hash;
  int32_t stamp = 0;
};

// A record read leniently from a line: split at the first "=" into name and value, the value at
// its first "-" into hash and stamp. None when there is no "=", or the value has no "-" or
// starts with one. A stamp that is not a 32-bit decimal number reads as 0. IsZip is false.
std::optional<TLocalFileInfo> ParseRecordLine(std::string_view line);
// The same without copying the texts.
std::optional<RecordLineParts> SplitRecordLine(std::string_view line);

// The line of a record, without its line end.
std::string FormatRecordLine(const TLocalFileInfo& record);
// The same appended to lines.
void AppendRecordLine(std::string& lines, std::string_view name, std::string_view hash, int64_t stamp);

// Whether reading the record's line, in a file of lines, gives this very record back (name,
// hash and stamp): no line end in it, no "=" in the name, a hash without "-" that is not
// empty, a stamp of 32 bits.
bool RecordLineReadsBack(std::string_view name, std::string_view hash, int64_t stamp);

}  // namespace corvane
