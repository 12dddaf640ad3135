/*
 * Compresses test data in a single pass with zlib at best compression. The window bits passed
 * choose a gzip, zlib or raw deflate wrapping.
 */
#include "support/deflate_bytes.h"

#include <zlib.h>

#include <stdexcept>

namespace corvane::test {
namespace {

// 31 is 15 plus 16, which asks zlib for a gzip wrapper, and a negative value asks for raw deflate
// with no wrapper.
constexpr int kGzipWindowBits = 31;
constexpr int kZlibWindowBits = 15;
constexpr int kRawWindowBits = -15;

std::string Deflated(std::string_view data, int window_bits) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound gives a size large enough for one Z_FINISH call to complete the stream.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  // The stream is ended before any throw, so its state is freed on both paths.
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

}  // namespace

std::string GzipBytes(std::string_view data) { return Deflated(data, kGzipWindowBits); }
std::string ZlibBytes(std::string_view data) { return Deflated(data, kZlibWindowBits); }
std::string RawDeflateBytes(std::string_view data) { return Deflated(data, kRawWindowBits); }

}  // namespace corvane::test
