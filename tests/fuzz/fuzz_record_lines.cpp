// Reads arbitrary bytes as a local record file. Nothing may crash; every record read must keep
// its parts apart and come back unchanged from the line it is written as.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "update/record_lines.h"
#include "manifest/safe_relative_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  corvane::ForEachLine(text, [](std::string_view line) {
    if (line.find_first_of("\r\n") != std::string_view::npos) std::abort();
    const std::optional<corvane::TLocalFileInfo> record = corvane::ParseRecordLine(line);
    if (!record) return;
    if (record->FileName.find('=') != std::string::npos || record->FileHash.empty() ||
        record->FileHash.find('-') != std::string::npos) {
      std::abort();
    }
    corvane::IsSafeRelativePath(record->FileName);
    const std::optional<corvane::TLocalFileInfo> again = corvane::ParseRecordLine(corvane::FormatRecordLine(*record));
    if (!again || again->FileName != record->FileName || again->FileHash != record->FileHash ||
        again->Stamp != record->Stamp) {
      std::abort();
    }
  });
  return 0;
}
