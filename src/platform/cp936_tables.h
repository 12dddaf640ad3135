#pragma once

#include <array>
#include <cstdint>

namespace corvane {

// The platform layer's own view of code page 936, read once from the system's converter so that
// both directions are table look-ups on every system.
inline constexpr unsigned kCp936FirstLead = 0x81, kCp936LastLead = 0xFE;
inline constexpr unsigned kCp936FirstTrail = 0x40, kCp936LastTrail = 0xFE;
inline constexpr unsigned kCp936TrailCount = kCp936LastTrail - kCp936FirstTrail + 1;

inline bool IsCp936TrailByte(unsigned byte) {
  return byte >= kCp936FirstTrail && byte <= kCp936LastTrail && byte != 0x7F;
}

// Zero marks an unmapped entry (U+0000 and byte 0 map to each other and are handled before the lookup).
struct Cp936Tables {
  std::array<char16_t, 256> single{};
  std::array<char16_t, (kCp936LastLead - kCp936FirstLead + 1) * kCp936TrailCount> pairs{};
  std::array<uint16_t, 0x10000> from_wide{};
};

// Fills single for the bytes 0x80..0xFF that are not lead bytes, and pairs, from the system's
// converter; leaves them zero when the system has none.
void ReadCp936FromSystem(Cp936Tables& tables);

}  // namespace corvane
