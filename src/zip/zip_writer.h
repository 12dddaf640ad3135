#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zip/replacement_file.h"

namespace corvane {

enum class ZipMethod { kStored, kDeflated };

// Writes a ZIP archive entry by entry, streaming each file through fixed buffers. Names are
// stored in UTF-8 with the UTF-8 flag; ZIP64 records are written where a size, an offset or the
// entry count needs them. The same files added in the same order give the same bytes: the only
// time stored is each file's modification time, and no other metadata is written.
// The archive appears under its name only when Finish succeeds.
class ZipWriter {
public:
  struct Options {
    int level = 6;             // zlib compression level of deflated entries
    bool always_zip64 = false;  // ZIP64 records for every entry and the directory
  };

  // Nothing when the archive cannot be created.
  static std::unique_ptr<ZipWriter> Create(std::string_view archive_path, const Options& options);
  static std::unique_ptr<ZipWriter> Create(std::string_view archive_path) { return Create(archive_path, Options{}); }

  // Adds the file at source_path under entry_name (a relative program path, "\" or "/" between
  // folders). False when the name is unsafe or the file cannot be read; a failure after the
  // entry was begun spoils the archive, so Finish fails too.
  bool AddFile(std::string_view source_path, std::string_view entry_name, ZipMethod method);

  // A file's entry read and, when deflated, compressed apart from any archive, so that entries can
  // be made ready side by side on several threads; AddPrepared adds it in its turn with the bytes
  // AddFile would have written for the file.
  struct PreparedEntry {
    std::string name;  // UTF-8
    uint16_t method = 0;
    uint32_t dos_stamp = 0;
    uint32_t crc32 = 0;
    uint64_t uncompressed_size = 0;
    std::vector<uint8_t> data;  // the entry's content as the archive holds it
  };
  // Any thread, also while another adds entries. Nothing when the name is unsafe, the file cannot
  // be read or it is larger than size_limit.
  std::optional<PreparedEntry> Prepare(std::string_view source_path, std::string_view entry_name, ZipMethod method,
                                       uint64_t size_limit) const;
  // False when the archive is full or cannot be written; a failure spoils it as AddFile's does.
  bool AddPrepared(const PreparedEntry& entry);

  // Writes the central directory and puts the archive in place.
  bool Finish();

private:
  struct DirectoryRecord {
    std::string name;  // UTF-8
    uint16_t method = 0;
    uint32_t dos_stamp = 0;
    uint32_t crc32 = 0;
    uint64_t compressed_size = 0;
    uint64_t uncompressed_size = 0;
    uint64_t local_header_offset = 0;
    bool zip64_local = false;
  };

  ZipWriter(std::unique_ptr<ReplacementFile> out, const Options& options) : out_(std::move(out)), options_(options) {}

  static std::optional<DirectoryRecord> NewRecord(std::string_view source_path, std::string_view entry_name,
                                                  ZipMethod method);
  void BeginEntry(DirectoryRecord& record, uint64_t uncompressed_size);
  bool WriteEntry(std::string_view source_path, DirectoryRecord& record);
  bool WriteCentralDirectory();
  bool WriteEndRecords(uint64_t directory_offset, uint64_t directory_size);

  std::unique_ptr<ReplacementFile> out_;
  const Options options_;
  std::vector<DirectoryRecord> records_;
  bool spoiled_ = false;
};

}  // namespace corvane
