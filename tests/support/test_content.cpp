/*
 * Builds repeatable fixture bytes of an exact size: seeded pseudo-random bytes, a repeating byte
 * pattern, or short text lines repeated. Only the size and seed decide the result.
 */
#include "support/test_content.h"

namespace corvane::test {

std::string RandomBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string PatternBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

std::string CompressibleBytes(size_t size) {
  std::string text;
  for (int line = 0; text.size() < size; ++line) text += "line " + std::to_string(line % 50) + " of the game data\n";
  // Cuts the last line short so the result is exactly size bytes; size 0 runs no loop and gives an
  // empty string.
  text.resize(size);
  return text;
}

}  // namespace corvane::test
