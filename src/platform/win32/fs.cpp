/*
 * Win32 file system helpers for existence and attribute checks, time stamps, copying, whole-file
 * reads and replacement, folder creation, free space and listing. Paths arrive as narrow strings
 * and reach the wide API through WidePath; names coming back go through AnsiFromWide. Copying and
 * replacing go through WriteBesideAndMove, which fills a fresh file beside the target and moves it
 * over in one step, so the target holds either its old content or the complete new content.
 * LookAtFile turns a last-write time into a DOS date and time through DosStampFromLocalTime.
 */
#include "platform/fs.h"

#include <windows.h>

#include <ctime>

#include "platform/codepage.h"
#include "platform/win32/wide_path.h"

namespace corvane {
namespace {

constexpr DWORD kNoAttributes = INVALID_FILE_ATTRIBUTES;

DWORD AttributesOf(std::string_view path) { return ::GetFileAttributesW(WidePath(path).c_str()); }

bool IsFile(DWORD attributes) { return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0; }

std::string ReadExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    // GetModuleFileNameW returns the full buffer size when it had to cut the name short, so only a
    // shorter result is complete. The buffer doubles from MAX_PATH until the name fits.
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return AnsiFromWide(std::wstring_view(buffer.data(), length));
    buffer.resize(buffer.size() * 2);
  }
}

bool WriteAll(HANDLE file, std::string_view content) {
  for (size_t done = 0; done < content.size();) {
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1u << 30));
    DWORD put = 0;
    // A write that puts zero bytes counts as failure, since the loop would otherwise spin without
    // progress.
    if (!::WriteFile(file, content.data() + done, piece, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

bool CopyContent(HANDLE from, HANDLE to) {
  char buffer[1 << 16];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(from, buffer, sizeof buffer, &got, nullptr)) return false;
    if (got == 0) return true;
    if (!WriteAll(to, std::string_view(buffer, got))) return false;
  }
}

// A new file next to target, filled by fill, flushed (when synced) and moved over target in one
// step; the old target, if any, goes only when the new one is complete.
template <typename Fill>
bool WriteBesideAndMove(std::string_view target, DWORD attributes, Durability durability, Fill fill) {
  constexpr int kNameAttempts = 100;
  std::wstring temp;
  HANDLE out = INVALID_HANDLE_VALUE;
  // A name taken by a file that an ended process of the same id left behind is passed over.
  for (int attempt = 0; attempt < kNameAttempts && out == INVALID_HANDLE_VALUE; ++attempt) {
    // Each attempt asks NewReplacementPath for a name, and CREATE_NEW refuses one that exists. Any
    // error other than an existing file ends the attempts, and after 100 taken names the write
    // fails.
    temp = WidePath(NewReplacementPath(target));
    out = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
    if (out == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  if (out == INVALID_HANDLE_VALUE) return false;
  bool ok = fill(out) && (durability == Durability::kUnsynced || ::FlushFileBuffers(out));
  ::CloseHandle(out);
  ok = ok && ::MoveFileExW(temp.c_str(), WidePath(target).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  // Any failure in filling, flushing or moving deletes the temporary, so the target keeps its old
  // content.
  if (!ok) ::DeleteFileW(temp.c_str());
  return ok;
}

std::optional<WIN32_FILE_ATTRIBUTE_DATA> FileData(std::string_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return data;
}

}  // namespace

const std::string& ProgramFolder() {
  static const std::string folder = FolderOf(ReadExecutablePath());
  return folder;
}

std::string NativePath(std::string_view path) {
  const std::wstring wide = WidePath(path);
  // wchar_t is 16 bits on Windows, so each element copies over unchanged into the UTF-16 string.
  return WideToUtf8(std::u16string(wide.begin(), wide.end()));
}

bool FileExists(std::string_view path) { return IsFile(AttributesOf(path)); }

bool FolderExists(std::string_view path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileReadable(std::string_view path) {
  const HANDLE file = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  // Readable means the open for reading succeeds and the path is a file, not a folder.
  return FileExists(path);
}

// Local time through the C runtime, as LocalUtcOffset reads it.
int32_t DosStampFromLocalTime(int64_t unix_seconds) {
  ::_tzset();
  const __time64_t t = unix_seconds;
  tm local{};
  // Years outside 1980 to 2107 (tm_year 80 to 207) have no DOS stamp and give -1, as does a failed
  // conversion.
  if (::_localtime64_s(&local, &t) != 0 || local.tm_year < 80 || local.tm_year > 207) return -1;
  const uint32_t date = static_cast<uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  const uint32_t time = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  // The date goes in the high 16 bits and the time in the low. For 2024-03-15 14:30:46 the date is
  // 44<<9|3<<5|15 = 22639 and the time is 14<<11|30<<5|23 = 29655; seconds are kept in two-second
  // steps.
  return static_cast<int32_t>(date << 16 | time);
}

int32_t FileModificationStamp(std::string_view path) {
  const std::optional<FileLook> look = LookAtFile(path);
  return look ? look->stamp : -1;
}

std::optional<FileLook> LookAtFile(std::string_view path) {
  const auto data = FileData(path);
  if (!data || (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  constexpr int64_t kUnitsPerSecond = 10000000;
  const uint64_t written = FileTimeValue(data->ftLastWriteTime);
  // ftLastWriteTime counts 100-nanosecond units from 1601, so subtracting the value for the Unix
  // epoch gives units since 1970.
  const int64_t since_1970 = static_cast<int64_t>(written) - static_cast<int64_t>(FileTimeFromUnix(0));
  // Whole seconds rounded down, also before 1970 (which has no DOS stamp anyway).
  const int64_t seconds = since_1970 / kUnitsPerSecond - (since_1970 % kUnitsPerSecond < 0 ? 1 : 0);
  const uint64_t size = (static_cast<uint64_t>(data->nFileSizeHigh) << 32) | data->nFileSizeLow;
  return FileLook{DosStampFromLocalTime(seconds), written, size};
}

std::optional<uint64_t> FileLastWriteTime(std::string_view path) {
  const auto data = FileData(path);
  if (!data) return std::nullopt;
  return FileTimeValue(data->ftLastWriteTime);
}

bool SetFileLastWriteTime(std::string_view path, uint64_t file_time) {
  // Only FILE_WRITE_ATTRIBUTES is requested, and backup semantics let a folder be opened as well.
  // The null arguments leave the creation and access times untouched.
  const HANDLE file = ::CreateFileW(WidePath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const FILETIME time = FileTimeOf(file_time);
  const bool ok = ::SetFileTime(file, nullptr, nullptr, &time) != 0;
  ::CloseHandle(file);
  return ok;
}

bool IsFileReadOnly(std::string_view path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool SetFileReadOnly(std::string_view path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != kNoAttributes &&
         ::SetFileAttributesW(WidePath(path).c_str(), attributes | FILE_ATTRIBUTE_READONLY) != 0;
}

bool ResetFileAttributes(std::string_view path) {
  return ::SetFileAttributesW(WidePath(path).c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
}

bool CopyFileOverwrite(std::string_view source, std::string_view target) {
  // The source is shared for reading and deletion but not for writing, so the open fails while
  // another handle holds it for writing.
  const HANDLE in = ::CreateFileW(WidePath(source).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  FILETIME written{};
  bool ok = ::GetFileTime(in, nullptr, nullptr, &written) != 0;
  const DWORD target_attributes = AttributesOf(target);
  // A read-only target is refused as the system's copy refuses it; a running program cannot be
  // moved over, which stands in for its sharing violation.
  if (target_attributes != kNoAttributes &&
      (target_attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    ok = false;
  }
  // The copy is always flushed before it replaces the target. The time is set after the content
  // because the writes themselves would change it.
  ok = ok && WriteBesideAndMove(target, FILE_ATTRIBUTE_NORMAL, Durability::kSynced, [&](HANDLE out) {
    // The copy keeps the source's last-write time, as the system's copy does.
    return CopyContent(in, out) && ::SetFileTime(out, nullptr, nullptr, &written) != 0;
  });
  ::CloseHandle(in);
  return ok;
}

// A folder or a missing path returns false without calling DeleteFileW.
bool RemoveFile(std::string_view path) { return FileExists(path) && ::DeleteFileW(WidePath(path).c_str()) != 0; }

bool RenameFileOver(std::string_view from, std::string_view to) {
  // The move replaces an existing target and returns only after it has been written through to
  // disk.
  return ::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool CreateFolders(std::string_view path) {
  // Mostly the folder is there already: one look instead of a make for each level.
  if (FolderExists(path)) return true;
  const std::wstring wide = WidePath(path);
  // The long form's own prefix and a drive's root are not folders to create.
  const size_t first = wide.starts_with(L"\\\\?\\") ? 7 : (wide.size() > 1 && wide[1] == L':' ? 3 : 1);
  for (size_t pos = first; pos <= wide.size(); ++pos) {
    // Each backslash, and the end of the string, marks a prefix to create: C:\a\b makes C:\a and
    // then C:\a\b.
    if (pos != wide.size() && wide[pos] != L'\\') continue;
    const std::wstring prefix = wide.substr(0, pos);
    if (!::CreateDirectoryW(prefix.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  // A final look is needed because ERROR_ALREADY_EXISTS is also returned when a file holds the
  // name.
  return FolderExists(path);
}

std::optional<uint64_t> FreeDiskBytes(std::string_view path) {
  std::wstring wide = WidePath(path);
  // The system asks for a folder: a file's own folder stands in for it.
  if (FileExists(path)) wide = WidePath(FolderOf(path).empty() ? "." : FolderOf(path));
  ULARGE_INTEGER available{};
  // The count is the space available to this user, which quotas can make smaller than the disk's
  // free space.
  if (!::GetDiskFreeSpaceExW(wide.c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

std::optional<std::string> ReadWholeFile(std::string_view path, size_t max_bytes) {
  const HANDLE in = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (in == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> result;
  LARGE_INTEGER size{};
  // The size is checked against max_bytes before allocating; a larger file, or one whose size
  // cannot be read, gives nullopt.
  if (::GetFileSizeEx(in, &size) && static_cast<uint64_t>(size.QuadPart) <= max_bytes) {
    std::string content(static_cast<size_t>(size.QuadPart), '\0');
    size_t done = 0;
    bool ok = true;
    while (done < content.size()) {
      DWORD got = 0;
      const DWORD piece = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1u << 30));
      if (!::ReadFile(in, content.data() + done, piece, &got, nullptr)) {
        ok = false;
        break;
      }
      if (got == 0) break;  // shrank while we read
      done += got;
    }
    // A file that shrank gives what was read, and one that grew gives only its first size bytes. A
    // read error gives nullopt.
    content.resize(done);
    if (ok) result = std::move(content);
  }
  ::CloseHandle(in);
  return result;
}

bool ReplaceFileContent(std::string_view path, std::string_view content, Durability durability) {
  const DWORD attributes = AttributesOf(path);
  // A read-only file or a folder is refused before any temporary is made.
  if (attributes != kNoAttributes && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return false;
  }
  // The hidden, system and archive flags of an existing file carry over to the replacement; a new
  // file gets normal attributes.
  const DWORD kept = attributes == kNoAttributes ? FILE_ATTRIBUTE_NORMAL
                                                 : (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                                                  FILE_ATTRIBUTE_ARCHIVE)) | FILE_ATTRIBUTE_NORMAL;
  return WriteBesideAndMove(path, kept, durability, [&](HANDLE out) { return WriteAll(out, content); });
}

std::vector<std::string> FileNamesIn(std::string_view folder) {
  std::vector<std::string> names;
  // An empty folder means the current one, and a separator is added so the pattern becomes
  // folder\*.
  std::string pattern(folder.empty() ? std::string_view(".\\") : folder);
  if (pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  WIN32_FIND_DATAW entry{};
  const HANDLE listing = ::FindFirstFileW((WidePath(pattern) + L"*").c_str(), &entry);
  // A listing that cannot start returns an empty list, the same as a folder with no files.
  if (listing == INVALID_HANDLE_VALUE) return names;
  do {
    // Folders, including . and .., are left out, so only file names are returned.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(AnsiFromWide(entry.cFileName));
  } while (::FindNextFileW(listing, &entry));
  ::FindClose(listing);
  return names;
}

}  // namespace corvane
