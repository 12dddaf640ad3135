/*
 * Takes the library out of a delivered archive. Each entry's name is flattened to its file name
 * and compared with the library's file name in any ASCII case. The first matching entry that
 * extracts is written to library_path, and only then is the archive removed. An archive that will
 * not open, or has no such entry that extracts, stays on disk.
 */
#include "skin/skin_archive_unpack.h"

#include <memory>
#include <optional>

#include "platform/fs.h"
#include "skin/appended_archive.h"
#include "zip/zip_entry_name.h"
#include "zip/zip_reader.h"

namespace corvane {
namespace {

bool NamesTheLibrary(const ZipEntry& entry, std::string_view library_name) {
  const std::optional<EntryTarget> target = EntryTargetOf(entry, ZipFolders::kFlatten);
  return target && !target->is_folder && AsciiLower(target->relative_path) == AsciiLower(library_name);
}

}  // namespace

SkinArchiveResult UnpackSkinArchive(std::string_view archive_path, std::string_view library_path) {
  if (!FileExists(archive_path)) return SkinArchiveResult::kNoArchive;
  std::unique_ptr<ZipReader> reader = ZipReader::Open(archive_path);
  if (!reader) return SkinArchiveResult::kNoLibrary;
  const std::string library_name = FileNameOf(library_path);
  bool unpacked = false;
  // The loop ends at the first successful extraction; a matching entry that fails to extract lets
  // a later match be tried.
  for (size_t i = 0; i < reader->Entries().size() && !unpacked; ++i) {
    if (!NamesTheLibrary(reader->Entries()[i], library_name)) continue;
    unpacked = reader->ExtractEntryTo(i, library_path) == ZipEntryResult::kExtracted;
  }
  reader.reset();  // the archive is closed before it goes
  if (!unpacked) return SkinArchiveResult::kNoLibrary;
  RemoveFile(archive_path);
  return SkinArchiveResult::kUnpacked;
}

}  // namespace corvane
