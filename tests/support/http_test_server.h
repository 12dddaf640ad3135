#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/loopback_tcp_server.h"

namespace corvane::test {

// Header lines in the order they go on the wire.
using HttpHeaderList = std::vector<std::pair<std::string, std::string>>;

// "Range: bytes=first-last"; last is none for an open range ("bytes=100-").
struct HttpByteRange {
  int64_t first = 0;
  std::optional<int64_t> last;
};

// One request as the server received it.
struct HttpTestRequest {
  size_t connection = 0;  // number of the connection it came on, 0 for the first accepted
  size_t on_connection = 0;  // how many requests came on that connection before this one
  std::string head;       // the bytes from the request line through the empty line, as received
  std::string body;       // the "Content-Length" bytes after the head
  std::string method;
  std::string target;
  std::string version;
  HttpHeaderList headers;

  // The value of the first header of that name (ASCII case ignored), without surrounding blanks;
  // empty when there is none.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  // The "Range" header with "bytes" in any letter case; none when absent or not of that form.
  std::optional<HttpByteRange> Range() const;
};

enum class BodyFraming {
  kContentLength,  // adds "Content-Length" unless the scripted headers carry one
  kChunked,        // adds "Transfer-Encoding: chunked"; the body goes out in chunk_size pieces
  kUntilClose,     // no length at all: the body ends with the connection
};

// The scripted answer to one request. Body positions count the bytes sent after the head, chunk
// framing included.
struct HttpTestResponse {
  int status = 200;
  std::string reason = "OK";
  HttpHeaderList headers;  // sent in this order, before the ones the framing adds
  std::string body;
  BodyFraming framing = BodyFraming::kContentLength;
  size_t chunk_size = 4096;
  bool add_connection_close = true;  // adds "Connection: close" unless the headers carry one
  // The connection stays for the next request (no "Connection: close" is added), unless a fault
  // below ends it.
  bool keep_alive = false;

  // Faults, in the order they strike.
  uint32_t delay_before_head_ms = 0;
  bool endless_head = false;  // after the status line, header lines without end
  size_t pause_at_body_byte = 0;
  uint32_t pause_ms = 0;  // a pause once pause_at_body_byte bytes of the body are out
  std::optional<size_t> close_at_body_byte;  // the connection ends once this many body bytes are out
  bool endless_body = false;  // after the body, filler bytes without end
  uint32_t bytes_per_second = 0;  // the body goes out no faster than this (0: at once)
  // When set, counts the body bytes that went out.
  std::shared_ptr<std::atomic<int64_t>> body_bytes_sent;
};

// An HTTP/1.1 server on a free loopback port that answers every request with what its handler
// scripts. One thread per connection; one request per connection unless a response keeps it
// alive. Every request is recorded.
// Delays and endless transfers end at once when the server is destroyed.
class HttpTestServer {
public:
  // Runs on the connection's thread, possibly on several at once.
  using Handler = std::function<HttpTestResponse(const HttpTestRequest&)>;

  // Raises std::runtime_error when it cannot listen. host: a loopback address; port 0: a free one.
  explicit HttpTestServer(Handler handler, const std::string& host = "127.0.0.1", uint16_t port = 0);
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  uint16_t Port() const { return tcp_.Port(); }
  // "http://host:port" followed by path.
  std::string Url(std::string_view path) const;

  void SetHandler(Handler handler);
  // Connections accepted from now on wait this long before their request is read. The client's
  // connection attempt itself completes in the system's accept queue.
  void SetAcceptDelay(uint32_t ms);

  std::vector<HttpTestRequest> Requests() const;
  size_t RequestCount() const;
  size_t ConnectionCount() const { return tcp_.ConnectionCount(); }
  // True once at least count requests have been recorded; false when timeout_ms passed first.
  bool WaitForRequests(size_t count, uint32_t timeout_ms) const;

private:
  void Serve(TcpTestConnection& connection);
  void Record(const HttpTestRequest& request);

  mutable std::mutex mutex_;
  mutable std::condition_variable recorded_;
  Handler handler_;
  const std::string host_;
  uint32_t accept_delay_ms_ = 0;
  std::vector<HttpTestRequest> requests_;
  LoopbackTcpServer tcp_;  // last: its connections use everything above until it is gone
};

// Writes the response to the connection, faults included.
void SendHttpTestResponse(TcpTestConnection& connection, const HttpTestResponse& response);

}  // namespace corvane::test
