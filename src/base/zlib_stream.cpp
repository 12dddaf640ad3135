/*
 * Inflates and deflates with zlib. Inflate drives one z_stream, held by InflateStream so that
 * inflateEnd follows a successful inflateInit2, grows its output in 64 KiB steps and names how it
 * ended. InflateBody maps that onto InflateResult and empties the output on failure, while
 * InflateZlibStream throws EDecompressionError with the reason instead. DeflateZlibStream
 * compresses in one compress2 call.
 */
#include "base/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace corvane {
namespace {

constexpr size_t kOutputStep = 64 * 1024;

class InflateStream {
public:
  // stream_ starts zeroed, so zlib uses its default allocator; when init fails ready_ stays false
  // and the destructor skips inflateEnd.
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

// How an inflate ended, finer than InflateResult so that a caller can say why.
enum class Ending { kDone, kNoStart, kCutShort, kDamaged, kTooLarge };

struct Outcome {
  Ending ending;
  std::string zlib_message;  // zlib's own words on kDamaged, when it has any
  int zlib_result = Z_OK;
};

Outcome Inflate(std::string_view compressed, int window_bits, size_t max_bytes, std::string& out) {
  out.clear();
  InflateStream inflater(window_bits);
  if (!inflater.ready()) return Outcome{Ending::kNoStart, {}, Z_OK};
  z_stream& stream = inflater.get();
  // zlib counts input in 32 bits; a longer body is fed in slices.
  size_t fed = 0;
  for (;;) {
    // A new slice is fed only once zlib has taken all of the last one, so no input byte is skipped
    // or fed twice.
    if (stream.avail_in == 0 && fed < compressed.size()) {
      const size_t slice = std::min<size_t>(compressed.size() - fed, UINT_MAX);
      // zlib never writes through next_in.
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + fed));
      stream.avail_in = static_cast<uInt>(slice);
      fed += slice;
    }
    // One byte beyond the limit is room enough to notice that the output passes it.
    const size_t left = max_bytes - out.size();
    // With max_bytes 100 and 40 bytes out, room is 61; if zlib fills all of it, 101 bytes pass the
    // limit and the result is kTooLarge. The output never exceeds max_bytes here, so left cannot
    // wrap.
    const size_t room = left >= kOutputStep ? kOutputStep : left + 1;
    const size_t start = out.size();
    out.resize(start + room);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + start);
    stream.avail_out = static_cast<uInt>(room);
    const int status = inflate(&stream, Z_NO_FLUSH);
    out.resize(start + room - stream.avail_out);
    if (out.size() > max_bytes) return Outcome{Ending::kTooLarge, {}, Z_OK};
    // Any input after the stream's end is left unread.
    if (status == Z_STREAM_END) return Outcome{Ending::kDone, {}, Z_OK};
    // With room to write, only the end of the input stops all progress.
    if (status == Z_BUF_ERROR && stream.avail_in == 0 && fed == compressed.size()) {
      return Outcome{Ending::kCutShort, {}, Z_OK};
    }
    // Data, memory and dictionary results all end as kDamaged, with zlib's message when it set
    // one.
    if (status != Z_OK && status != Z_BUF_ERROR) {
      return {Ending::kDamaged, stream.msg != nullptr ? stream.msg : "", status};
    }
  }
}

}  // namespace

InflateResult InflateBody(std::string_view compressed, int window_bits, size_t max_bytes, std::string& out) {
  const Outcome outcome = Inflate(compressed, window_bits, max_bytes, out);
  if (outcome.ending == Ending::kDone) return InflateResult::kDone;
  // kNoStart and kCutShort also count as kDamaged here; shrink_to_fit gives back the memory of a
  // large partial output.
  out.clear();
  out.shrink_to_fit();
  return outcome.ending == Ending::kTooLarge ? InflateResult::kTooLarge : InflateResult::kDamaged;
}

std::string InflateZlibStream(std::string_view compressed, size_t max_bytes) {
  std::string output;
  // MAX_WBITS accepts only a zlib wrapper.
  const Outcome outcome = Inflate(compressed, MAX_WBITS, max_bytes, output);
  switch (outcome.ending) {
    case Ending::kDone:
      return output;
    case Ending::kNoStart:
      throw EDecompressionError("zlib cannot start inflating");
    case Ending::kCutShort:
      throw EDecompressionError("zlib stream cut short");
    case Ending::kTooLarge:
      throw EDecompressionError("zlib stream inflates to more than " + std::to_string(max_bytes) + " bytes");
    case Ending::kDamaged:
      if (!outcome.zlib_message.empty()) throw EDecompressionError("zlib stream damaged: " + outcome.zlib_message);
      throw EDecompressionError("zlib stream damaged (zlib result " + std::to_string(outcome.zlib_result) + ")");
  }
  // Reached only with an Ending value outside the listed cases.
  throw EDecompressionError("zlib stream damaged");
}

std::string DeflateZlibStream(std::string_view data) {
  // compressBound is the most compress2 can write; compress2 sets size to the length it wrote, and
  // the buffer is cut to that length.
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
