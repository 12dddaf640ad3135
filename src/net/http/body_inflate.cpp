/*
 * Inflates a compressed body with zlib into a string, growing the output by at most 64 KiB per
 * pass and stopping once it passes a byte limit. InflateStream owns the z_stream: it ends the
 * stream only if initialising it succeeded. Fail empties the output and releases its memory for
 * every failing result. Each pass feeds the next input slice when the last one is used up, offers
 * output room, and calls inflate. It then trims the string to what was written and decides whether
 * to stop.
 */
#include "net/http/body_inflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace corvane {
namespace {

constexpr size_t kOutputStep = 64 * 1024;

class InflateStream {
public:
  // The zero-initialised stream_ leaves zlib's allocator fields null, so zlib uses its default
  // allocator.
  explicit InflateStream(int window_bits) { ready_ = inflateInit2(&stream_, window_bits) == Z_OK; }
  ~InflateStream() {
    if (ready_) inflateEnd(&stream_);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  bool ready() const { return ready_; }
  z_stream& get() { return stream_; }

private:
  z_stream stream_{};
  bool ready_ = false;
};

InflateResult Fail(InflateResult result, std::string& out) {
  out.clear();
  out.shrink_to_fit();
  return result;
}

}  // namespace

InflateResult InflateBody(std::string_view compressed, int window_bits, size_t max_bytes, std::string& out) {
  out.clear();
  InflateStream inflater(window_bits);
  if (!inflater.ready()) return Fail(InflateResult::kDamaged, out);
  z_stream& stream = inflater.get();
  // zlib counts input in 32 bits; a longer body is fed in slices.
  size_t fed = 0;
  for (;;) {
    if (stream.avail_in == 0 && fed < compressed.size()) {
      const size_t slice = std::min<size_t>(compressed.size() - fed, UINT_MAX);
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + fed));
      stream.avail_in = static_cast<uInt>(slice);
      fed += slice;
    }
    // One byte beyond the limit is room enough to notice that the output passes it.
    const size_t room = std::min(kOutputStep, max_bytes - out.size() + 1);
    const size_t start = out.size();
    out.resize(start + room);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + start);
    stream.avail_out = static_cast<uInt>(room);
    const int status = inflate(&stream, Z_NO_FLUSH);
    // Trims the room offered to the bytes inflate actually wrote.
    out.resize(start + room - stream.avail_out);
    // Returning here keeps out.size() at or below max_bytes on the next pass, so the subtraction
    // for room cannot wrap. For example, with max_bytes 100 and an empty output, room is 101, and
    // a pass that writes 101 bytes ends with kTooLarge.
    if (out.size() > max_bytes) return Fail(InflateResult::kTooLarge, out);
    if (status == Z_STREAM_END) return InflateResult::kDone;
    // With all input fed and consumed, Z_BUF_ERROR means the stream stopped before its end, so the
    // body was cut short. In other cases Z_BUF_ERROR only means this pass could make no progress,
    // and the loop goes on.
    if (status == Z_BUF_ERROR && stream.avail_in == 0 && fed == compressed.size()) {
      return Fail(InflateResult::kDamaged, out);
    }
    if (status != Z_OK && status != Z_BUF_ERROR) return Fail(InflateResult::kDamaged, out);
  }
}

}  // namespace corvane
