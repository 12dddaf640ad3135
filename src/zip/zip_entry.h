#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// One entry of an archive's central directory, with its 64-bit values already taken from the
// ZIP64 record where the directory points there.
struct ZipEntry {
  std::string raw_name;  // the name's bytes as stored
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t dos_stamp = 0;  // MS-DOS date (high 16 bits) and time (low 16 bits)
  uint32_t crc32 = 0;
  uint64_t compressed_size = 0;
  uint64_t uncompressed_size = 0;
  uint64_t local_header_offset = 0;
  // Where the entry's bytes must end: the next entry's local header or the central directory.
  // Entries whose data would overlap another entry's fail instead of being read twice.
  uint64_t data_limit = 0;
};

}  // namespace corvane
