#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "net/http/http_header.h"
#include "net/http/http_input.h"

namespace corvane {

// A response head longer than this, in lines or in bytes, is refused: a head that never ends
// fails within these bounds.
inline constexpr int kMaxHeadLines = 256;
inline constexpr size_t kMaxHeadBytes = 64 * 1024;

// Reads a response head into response (ResetForResponse first). True when the head ended with
// its empty line and its "Content-Range" agrees with response.RangeStart; false when the input
// ended or failed first, the head exceeded the limits or response.RangeFault() was raised.
bool ReadResponseHead(HttpInput& input, THttpHeader& response);

// Takes one piece of a body; false refuses it and ends the body as failed.
using BodySink = std::function<bool(std::string_view piece)>;

// Reads the body that response's head announces: chunked when response.IsChunked(), else
// response.ContentLength bytes (none when it is 0: a body delimited only by the connection's end
// is not read). The pieces are at most TBlockSocket::kBufferSize bytes. True when the body was
// read completely; false when the input ended or failed first, the framing was broken, the sink
// refused a piece or stop was set. The sink keeps response.Received; a complete chunked body sets
// response.ContentLength to it.
bool ReadResponseBody(HttpInput& input, THttpHeader& response, const BodySink& sink, const std::atomic<bool>& stop);

// The size of a chunk-size line: hexadecimal digits, blanks and tabs around them allowed,
// extensions after ";" ignored. -1 when the line holds no size or it does not fit in 63 bits.
int64_t ChunkSizeValue(std::string_view line);

}  // namespace corvane
