/*
 * Reads a response from an HttpInput. The head is read line by line into a THttpHeader, within
 * bounds on lines and bytes. The body is framed either by Content-Length or by chunks and is
 * passed to a sink in pieces. stop is checked before each read, so another thread can end a body
 * read between pieces.
 */
#include "net/http/http_response_reader.h"

#include <algorithm>
#include <string>

#include "base/hex_digits.h"
#include "platform/ini_document.h"

namespace corvane {
namespace {

constexpr int64_t kPieceSize = TBlockSocket::kBufferSize;

// Hands count bytes of the input to the sink.
bool PassBytes(HttpInput& input, int64_t count, const BodySink& sink, const std::atomic<bool>& stop) {
  // A count of 0, or a negative one, passes nothing and succeeds.
  while (count > 0) {
    if (stop.load(std::memory_order_acquire)) return false;
    std::string_view piece;
    const int wanted = static_cast<int>(std::min(count, kPieceSize));
    const int got = input.ReadBytes(wanted, piece);
    // A read that reports more than was asked for is treated as broken input.
    if (got <= 0 || got > wanted) return false;
    if (!sink(piece.substr(0, static_cast<size_t>(got)))) return false;
    count -= got;
  }
  return true;
}

// Consumes the CR LF after a chunk's data, byte by byte so that a CR that arrived alone is not
// taken for both.
bool DropChunkEnd(HttpInput& input) {
  for (const char expected : {'\r', '\n'}) {
    std::string_view byte;
    if (input.ReadBytes(1, byte) != 1 || byte.empty() || byte[0] != expected) return false;
  }
  return true;
}

bool ReadChunkedBody(HttpInput& input, THttpHeader& response, const BodySink& sink, const std::atomic<bool>& stop) {
  std::string line;
  for (;;) {
    if (stop.load(std::memory_order_acquire) || !input.ReadLine(line)) return false;
    // The size line is read as hexadecimal; for example, "1A;name=x" gives 26.
    const int64_t size = ChunkSizeValue(line);
    if (size < 0) return false;
    // Trailer lines after the last chunk are not read: the connection ends with this response.
    if (size == 0) break;
    if (!PassBytes(input, size, sink, stop) || !DropChunkEnd(input)) return false;
  }
  // Relies on the sink having counted each piece into Received.
  response.ContentLength = response.Received;
  return true;
}

}  // namespace

bool ReadResponseHead(HttpInput& input, THttpHeader& response) {
  response.ResetForResponse();
  std::string line;
  size_t head_bytes = 0;
  for (int lines = 0; lines < kMaxHeadLines; ++lines) {
    if (!input.ReadLine(line)) return false;
    // The 2 counts the CR LF that ReadLine removed from the line.
    head_bytes += line.size() + 2;
    if (head_bytes > kMaxHeadBytes) return false;
    const bool last = line.empty();
    response.ParseLine(std::move(line));
    // A Content-Range mismatch ends the head at once, without reading the rest.
    if (!response.RangeFault().empty()) return false;
    if (last) return true;
  }
  return false;
}

bool ReadResponseBody(HttpInput& input, THttpHeader& response, const BodySink& sink, const std::atomic<bool>& stop) {
  if (response.IsChunked()) return ReadChunkedBody(input, response, sink, stop);
  return PassBytes(input, response.ContentLength, sink, stop);
}

int64_t ChunkSizeValue(std::string_view line) {
  const std::string_view digits = TrimBlanks(line.substr(0, line.find(';')));
  if (digits.empty()) return -1;
  int64_t size = 0;
  for (const char c : digits) {
    const int digit = HexDigitValue(c);
    // The size is checked before it is multiplied by 16, so 16 or more significant hex digits,
    // such as "8000000000000000", give -1 rather than wrapping.
    if (digit < 0 || size > (INT64_MAX - digit) / 16) return -1;
    size = size * 16 + digit;
  }
  return size;
}

}  // namespace corvane
