#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane {

// Raised when a compressed HTTP body is damaged or cut short.
class EInflateError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum class InflateResult { kDone, kDamaged, kTooLarge };

// Inflates the first compressed stream in compressed into out (replacing its content) with zlib
// window bits: 47 for a zlib or gzip wrapper (detected), -15 for raw deflate. Bytes after the
// stream's end are ignored. kTooLarge as soon as the output would pass max_bytes; out is then
// emptied, as it is on kDamaged.
InflateResult InflateBody(std::string_view compressed, int window_bits, size_t max_bytes, std::string& out);

}  // namespace corvane
