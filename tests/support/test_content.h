#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane::test {

// Pseudo-random bytes, the same for the same seed: they do not compress, and a block written at
// a wrong offset shows.
std::string RandomBytes(size_t size, uint32_t seed = 1);
// Bytes that repeat every 251, a prime, so that the pattern lines up with no buffer size.
std::string PatternBytes(size_t size);
// Lines of text that compress well.
std::string CompressibleBytes(size_t size);

}  // namespace corvane::test
