#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane {

// Raised when bytes are not a complete zlib stream, or inflate to more than allowed.
class EDecompressionError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum class InflateResult { kDone, kDamaged, kTooLarge };

// Inflates the first compressed stream in compressed into out (replacing its content) with zlib
// window bits: 15 for a zlib wrapper, 47 for a zlib or gzip wrapper (detected), -15 for raw
// deflate. Bytes after the stream's end are ignored. kTooLarge as soon as the output would pass
// max_bytes; out is then emptied, as it is on kDamaged.
InflateResult InflateBody(std::string_view compressed, int window_bits, size_t max_bytes, std::string& out);

// The bytes of one zlib stream (RFC 1950) at the start of compressed; bytes after the stream's
// end are ignored. Raises EDecompressionError for damaged or cut-short data and for output
// beyond max_bytes.
std::string InflateZlibStream(std::string_view compressed, size_t max_bytes);

// data as one zlib stream at the best compression.
std::string DeflateZlibStream(std::string_view data);

}  // namespace corvane
