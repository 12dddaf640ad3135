#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace corvane {

// A pointer chain longer than this ends the name; real answers need two or three.
inline constexpr int kMaxDnsNamePointers = 16;
// Text beyond this ends the name; real names stay under 254 characters.
inline constexpr size_t kMaxDnsNameText = 255;

struct DnsName {
  std::string text;
  // Where the bytes after the name start; the message size when the name ran to its end.
  size_t next = 0;
};

// Reads the possibly compressed name at position: labels joined with ".", each label's bytes as
// they stand. Never reads outside message.
DnsName ReadDnsName(std::span<const uint8_t> message, size_t position);

}  // namespace corvane
