#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zip/zip_entry.h"

namespace corvane {

// Whether extraction recreates the folder paths stored in an archive or puts every file
// straight into the target folder.
enum class ZipFolders { kFlatten, kRecreate };

// The entry's name as the program's text (code page 936): UTF-8 when the entry is flagged so,
// taken as code page 936 otherwise. Separators stay as stored.
std::string EntryNameText(const ZipEntry& entry);

struct EntryTarget {
  std::string relative_path;  // program text, "\" between folders; empty: the target folder itself
  bool is_folder = false;
};

// Where an entry lands below the target folder. Nothing when the name could reach outside it
// (absolute, a drive letter, a ".." component, with either separator), holds a character that no
// file name may hold or a device name, or names something code page 936 cannot write.
std::optional<EntryTarget> EntryTargetOf(const ZipEntry& entry, ZipFolders folders);

// Whether the entry names a folder (its name ends with a separator).
bool IsFolderEntry(const ZipEntry& entry);

// Whether the entry's name, without its folders, is file_name (program text): read as flagged, or,
// unflagged, as code page 936 or as UTF-8 (Info-ZIP on Linux stores UTF-8 without the flag).
bool EntryNameIs(const ZipEntry& entry, std::string_view file_name);

// The stored form of a program path given to the writer: UTF-8 with "/" between folders.
// Nothing when the path would not pass EntryTargetOf as a file.
std::optional<std::string> EncodeEntryName(std::string_view program_path);

}  // namespace corvane
