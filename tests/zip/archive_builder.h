#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

// One entry of a hand-built archive: the name's bytes exactly as stored, so tests can write
// names that a well-behaved writer refuses.
struct RawEntry {
  std::string name = {};
  std::string content = {};
  uint16_t flags = 0;
  uint16_t method = 0;                         // 0 stored, 8 deflated, anything else as given
  std::optional<uint32_t> crc32 = {};          // a wrong value to store instead of the real one
  std::optional<uint64_t> declared_size = {};  // an uncompressed size to claim instead of the real one
  std::optional<uint64_t> header_offset = {};  // a local header offset to claim instead of the real one
  size_t cut_data = 0;                         // bytes of the stored data left out at its end
};

// An archive of the entries in order, optionally with every size and offset in ZIP64 records.
std::string BuildArchive(const std::vector<RawEntry>& entries, bool zip64 = false);

// Raw deflate (no zlib wrapper) of bytes.
std::string RawDeflate(const std::string& bytes);

}  // namespace corvane::test
