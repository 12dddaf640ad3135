/*
 * Inflates and deflates whole zlib streams in memory. Inflation feeds the input in slices and
 * collects the output chunk by chunk up to a byte limit, raising EDecompressionError for damaged,
 * cut-short or oversized data.
 */
#include "config/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace corvane {
namespace {

constexpr size_t kOutputChunk = 64 * 1024;

// The wrapper makes inflateEnd run on every exit from InflateZlibStream, including the throws.
class Inflater {
public:
  Inflater() {
    if (inflateInit(&stream_) != Z_OK) throw EDecompressionError("zlib cannot start inflating");
  }
  ~Inflater() { inflateEnd(&stream_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  z_stream& Stream() { return stream_; }

private:
  z_stream stream_{};
};

std::string ErrorText(const z_stream& stream, int result) {
  if (stream.msg != nullptr) return std::string("zlib stream damaged: ") + stream.msg;
  return "zlib stream damaged (zlib result " + std::to_string(result) + ")";
}

}  // namespace

std::string InflateZlibStream(std::string_view compressed, size_t max_bytes) {
  Inflater inflater;
  z_stream& stream = inflater.Stream();
  // zlib never writes through next_in.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  size_t input_left = compressed.size();
  std::string chunk(kOutputChunk, '\0');
  std::string output;
  for (;;) {
    // avail_in is a uInt, so input longer than UINT_MAX is handed over in slices, and the next
    // slice only once zlib has taken the previous one.
    if (stream.avail_in == 0 && input_left > 0) {
      stream.avail_in = static_cast<uInt>(std::min<size_t>(input_left, UINT_MAX));
      input_left -= stream.avail_in;
    }
    stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
    stream.avail_out = static_cast<uInt>(chunk.size());
    const int result = inflate(&stream, Z_NO_FLUSH);
    const size_t produced = chunk.size() - stream.avail_out;
    // output.size() never exceeds max_bytes, so the subtraction cannot wrap. With 16 MiB allowed
    // and 16 MiB minus 10 bytes already out, a chunk of 11 or more bytes throws.
    if (produced > max_bytes - output.size()) {
      throw EDecompressionError("zlib stream inflates to more than " + std::to_string(max_bytes) + " bytes");
    }
    output.append(chunk, 0, produced);
    if (result == Z_STREAM_END) return output;
    // With a whole chunk of room, only the end of the input stops all progress.
    if (result == Z_BUF_ERROR && stream.avail_in == 0 && input_left == 0) {
      throw EDecompressionError("zlib stream cut short");
    }
    if (result != Z_OK && result != Z_BUF_ERROR) throw EDecompressionError(ErrorText(stream, result));
  }
}

std::string DeflateZlibStream(std::string_view data) {
  // compressBound is zlib's worst-case output size; compress2 writes the real size back into size,
  // which then trims the buffer.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string compressed(size, '\0');
  const int result = compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                               reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                               Z_BEST_COMPRESSION);
  if (result != Z_OK) throw std::runtime_error("zlib cannot compress (zlib result " + std::to_string(result) + ")");
  compressed.resize(size);
  return compressed;
}

}  // namespace corvane
