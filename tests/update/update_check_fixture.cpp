#include "update_check_fixture.h"

#include <filesystem>

#include "platform/codepage.h"
#include "platform/fs.h"
#include "update/record_lines.h"

namespace corvane::test {
namespace {

// A 936 text as the body of a JSON string (UTF-8, escaped).
std::string JsonString(const std::string& ansi) {
  // The text is converted from code page 936 to UTF-8, then only backslashes and quotes are
  // escaped. For example, sub\b.dat becomes "sub\\b.dat".
  std::string out = "\"";
  for (const char c : AnsiToUtf8(ansi)) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

Installation::Installation() : folder_(temp_.Path() + "inst\\"), check_(folder_, "data\\update.local", host_) {
  std::filesystem::create_directories(temp_ / "inst");
}

// Installation paths use "\" separators; Native turns them into the form std::filesystem accepts.
std::string Installation::Native(const std::string& file) const { return NativePath(folder_ + file); }

void Installation::Install(const std::string& file, const std::string& content) const {
  const std::filesystem::path path = Native(file);
  std::filesystem::create_directories(path.parent_path());
  WriteFile(path.string(), content);
}

bool Installation::Exists(const std::string& file) const { return std::filesystem::exists(Native(file)); }

std::string Installation::Content(const std::string& file) const { return ReadFile(Native(file)); }

void Installation::Touch(const std::string& file, int64_t unix_seconds) const {
  SetFileLastWriteTime(folder_ + file, FileTimeFromUnix(unix_seconds));
}

int32_t Installation::Stamp(const std::string& file) const { return FileModificationStamp(folder_ + file); }

void Installation::PublishManifest(const std::vector<ManifestItem>& items) const {
  Install("data\\update.json", ManifestJson(items));
}

// 10 s × 10,000,000 units per second gives 100,000,000.
constexpr uint64_t kTenSeconds = 100'000'000;  // in 100-ns units

// Moves each file's write time back before taking its stamp, so the record holds the moved time.
// Files that do not exist are not moved. The record file is installed last.
void Installation::WriteRecords(const std::vector<std::pair<std::string, std::string>>& file_and_hash) const {
  std::string content;
  for (const auto& [file, hash] : file_and_hash) {
    // Written some seconds before their records, as the files of a finished run are.
    if (const std::optional<uint64_t> written = FileLastWriteTime(folder_ + file)) {
      SetFileLastWriteTime(folder_ + file, *written - kTenSeconds);
    }
    content += FormatRecordLine(TLocalFileInfo{file, hash, Stamp(file), false}) + "\r\n";
  }
  Install("data\\update.local", content);
}

std::string ManifestJson(const std::vector<ManifestItem>& items) {
  std::string json = "[";
  for (const ManifestItem& item : items) {
    // json starts as "[" with size 1, so the separator goes before every item but the first.
    if (json.size() > 1) json += ",\r\n";
    json += "{\"File\":" + JsonString(item.file) + ",\"Hash\":" + JsonString(item.hash) +
            ",\"Size\":" + std::to_string(item.size) + ",\"IsZip\":" + (item.is_zip ? "true" : "false") + "}";
  }
  return json + "]";
}

}  // namespace corvane::test
