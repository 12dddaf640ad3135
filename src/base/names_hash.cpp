/*
 * Two case-blind hashes walk a name's bytes alike: a code page 936 lead byte is hashed and its
 * trail byte follows unchanged, while any other ASCII capital is lowered first.
 */
#include "base/names_hash.h"

#include <bit>

#include "platform/codepage.h"

namespace corvane {

uint32_t HashName(std::string_view name) {
  uint32_t hash = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    auto byte = static_cast<unsigned char>(name[i]);
    // A lead byte in last place has no trail and is hashed as an ordinary byte.
    if (IsAnsiLeadByte(byte) && i + 1 < name.size()) {
      hash = std::rotl(hash, 2) ^ byte;
      byte = static_cast<unsigned char>(name[++i]);
    } else if (byte >= 'A' && byte <= 'Z') {
      byte |= 0x20;
    }
    hash = std::rotl(hash, 2) ^ byte;
  }
  return hash;
}

uint32_t SpreadNameHash(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < name.size(); ++i) {
    auto byte = static_cast<unsigned char>(name[i]);
    if (IsAnsiLeadByte(byte) && i + 1 < name.size()) {
      hash = (hash ^ byte) * 16777619u;
      byte = static_cast<unsigned char>(name[++i]);
    } else if (byte >= 'A' && byte <= 'Z') {
      byte |= 0x20;
    }
    hash = (hash ^ byte) * 16777619u;
  }
  return hash;
}

}  // namespace corvane
