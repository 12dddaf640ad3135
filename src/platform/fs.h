#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Paths given to these functions are the program's own texts: code page 936, with "\" or the
// native separator between folders. They are mapped to the native form here and nowhere else.

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The folder of the running executable, ending with the separator.
const std::string& ProgramFolder();

// The native file-system path (UTF-8 names, "/" separators) of a program path.
std::string NativePath(std::string_view path);

// The folder part of a path, ending with its separator ("" when there is none).
std::string FolderOf(std::string_view path);
// The file-name part of a path (after the last "\" or "/").
std::string FileNameOf(std::string_view path);

// True only for an existing file; a folder of that name does not count.
bool FileExists(std::string_view path);
bool FolderExists(std::string_view path);
// True for an existing file that this process can open for reading.
bool FileReadable(std::string_view path);

// The file's last-write time in local time, packed as an MS-DOS date (high 16 bits) and time
// (low 16 bits, two-second steps); -1 when the file cannot be examined.
int32_t FileModificationStamp(std::string_view path);
int32_t DosStampFromLocalTime(int64_t unix_seconds);

// Last-write times as 64-bit file times: 100-ns units since 1 January 1601, UTC.
std::optional<uint64_t> FileLastWriteTime(std::string_view path);

// What one look at a file tells: its stamp, as FileModificationStamp gives it (-1 for a date
// beyond MS-DOS stamps), its last-write time and its size in bytes. None when the path is no
// file (missing, a folder, cannot be examined).
struct FileLook {
  int32_t stamp = -1;
  uint64_t last_write = 0;
  uint64_t size = 0;
};
std::optional<FileLook> LookAtFile(std::string_view path);
bool SetFileLastWriteTime(std::string_view path, uint64_t file_time);
uint64_t FileTimeFromUnix(int64_t unix_seconds, uint32_t nanoseconds = 0);

// Read-only is the one attribute that matters here; on Linux it is the absence of write bits.
bool IsFileReadOnly(std::string_view path);
bool SetFileReadOnly(std::string_view path);
// Back to a normal file: clears read-only.
bool ResetFileAttributes(std::string_view path);

// Copies source over target. Fails, like the system's copy, when target is read-only or is a
// running program; target is replaced in one step, so it is never left half-written.
bool CopyFileOverwrite(std::string_view source, std::string_view target);
// Deletes a file; a read-only file is refused.
bool RemoveFile(std::string_view path);
// Renames a file over target in one step, so that a crash leaves the old file or the new one at
// target, never neither. Fails when target is read-only or is not a file.
bool RenameFileOver(std::string_view from, std::string_view to);
// Creates the folder and any missing parents; true when it exists afterwards.
bool CreateFolders(std::string_view path);
// Bytes that an unprivileged writer may still put on the file system holding path (a file or a
// folder); nothing when it cannot be examined.
std::optional<uint64_t> FreeDiskBytes(std::string_view path);

// The whole file, or nothing when it is missing, unreadable or larger than max_bytes.
std::optional<std::string> ReadWholeFile(std::string_view path, size_t max_bytes);
// Whether new content is forced to the disk before it replaces the old.
enum class Durability { kSynced, kUnsynced };

// Writes a new file beside path and renames it into place, so that readers see the old or the
// new content and never a mixture. Refused when path is read-only. kUnsynced is for content
// whose loss in a crash costs nothing; it spares a wait for the disk.
bool ReplaceFileContent(std::string_view path, std::string_view content,
                        Durability durability = Durability::kSynced);

// A new file written beside target to take its place is named target + ".!~" + the writer's
// process id + "." + a number, so that one a crash left behind can be told from the player's
// files and from one that a running process is still writing. Unique within this process.
std::string NewReplacementPath(std::string_view target);
// The process id in name when name is a replacement file's name for the file target_name (both
// file names, without folders).
std::optional<int64_t> ReplacementWriter(std::string_view name, std::string_view target_name);

// The names of the files (not folders) in folder, in no particular order; empty when it cannot
// be read.
std::vector<std::string> FileNamesIn(std::string_view folder);

}  // namespace corvane
