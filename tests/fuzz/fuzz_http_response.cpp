// Response heads and bodies come from servers: no input may crash their readers, a head or body
// may not grow past its limits, and what the body readers deliver is made of the input's bytes.
// The first input byte sets the size of the receives the bytes arrive in (0: all at once).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/zlib_stream.h"
#include "net/http/http_header.h"
#include "net/http/http_response_reader.h"
#include "support/memory_http_input.h"

namespace {

constexpr size_t kDocumentLimit = 1 << 20;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::string ReadBody(corvane::HttpInput& input, corvane::THttpHeader& response, size_t input_size) {
  std::string body;
  const auto keep = [&](std::string_view piece) {
    Check(!piece.empty() && piece.size() <= static_cast<size_t>(corvane::TBlockSocket::kBufferSize));
    if (piece.size() > kDocumentLimit - body.size()) return false;
    body.append(piece);
    response.Received += static_cast<int64_t>(piece.size());
    return true;
  };
  const std::atomic<bool> running{false};
  if (corvane::ReadResponseBody(input, response, keep, running) && response.IsChunked()) {
    Check(response.ContentLength == static_cast<int64_t>(body.size()));
  }
  Check(body.size() <= input_size);
  return body;
}

void CheckRedirect(const corvane::THttpHeader& response) {
  corvane::THttpHeader request;
  request.SetRequest("GET", response.GetHeader("Location"));
  const std::string text = request.BuildText();
  Check(text.ends_with("\r\n\r\n"));
  Check(request.Port == 0 || !request.GetHeader("Host").empty() || request.Host.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece_size = data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  corvane::test::MemoryHttpInput input(corvane::test::SplitEvery(bytes, piece_size));
  corvane::THttpHeader response;
  const bool head = corvane::ReadResponseHead(input, response);
  Check(response.Headers().size() < static_cast<size_t>(corvane::kMaxHeadLines));
  CheckRedirect(response);
  if (!head) return 0;
  Check(response.RangeFault().empty());
  const std::string body = ReadBody(input, response, bytes.size());
  const int window_bits = response.ContentCodingBits();
  if (window_bits != 0) {
    std::string inflated;
    const corvane::InflateResult result = corvane::InflateBody(body, window_bits, kDocumentLimit, inflated);
    Check(inflated.size() <= kDocumentLimit && (result == corvane::InflateResult::kDone || inflated.empty()));
  }
  return 0;
}
