/*
 * Serves HTTP on top of LoopbackTcpServer. Each accepted connection runs Serve, which reads a
 * request, records it, asks the handler for an HttpTestResponse and writes that response with
 * SendHttpTestResponse. A response goes out as status line, header lines (with framing headers
 * added unless scripted), then body. Its fault fields can delay, stall, cut or endlessly extend
 * any of these. Connection threads share the handler, the accept delay and the request log under
 * mutex_, and recorded_ wakes WaitForRequests whenever a request is logged.
 */
#include "support/http_test_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "support/http_request_reader.h"

namespace corvane::test {
namespace {

constexpr size_t kFillerPiece = 4096;

std::string HexSize(size_t size) {
  char text[24];
  // Lowercase hex as chunk framing needs it; 4096 gives "1000".
  std::snprintf(text, sizeof text, "%zx", size);
  return text;
}

std::string Chunked(std::string_view body, size_t chunk_size) {
  std::string wire;
  // A chunk size of 0 is treated as 1, since at += 0 would never end the loop. Worked case:
  // "abcde" with size 2 gives "2\r\nab\r\n2\r\ncd\r\n1\r\ne\r\n0\r\n\r\n". An empty body gives
  // only "0\r\n\r\n".
  const size_t step = std::max<size_t>(chunk_size, 1);
  for (size_t at = 0; at < body.size(); at += step) {
    const std::string_view chunk = body.substr(at, step);
    wire += HexSize(chunk.size()) + "\r\n";
    wire += chunk;
    wire += "\r\n";
  }
  return wire + "0\r\n\r\n";
}

std::string StatusLine(const HttpTestResponse& response) {
  return "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
}

std::string HeaderLines(const HttpTestResponse& response) {
  // Works on a copy so the response stays as scripted. FindHeader matches scripted names in any
  // letter case, and kUntilClose adds no framing header.
  HttpHeaderList headers = response.headers;
  if (response.framing == BodyFraming::kContentLength && !FindHeader(headers, "Content-Length")) {
    headers.emplace_back("Content-Length", std::to_string(response.body.size()));
  }
  if (response.framing == BodyFraming::kChunked && !FindHeader(headers, "Transfer-Encoding")) {
    headers.emplace_back("Transfer-Encoding", "chunked");
  }
  // "Connection: close" is added only when the response does not keep the connection.
  if (response.add_connection_close && !response.keep_alive && !FindHeader(headers, "Connection")) {
    headers.emplace_back("Connection", "close");
  }
  std::string lines;
  for (const auto& [name, value] : headers) lines += name + ": " + value + "\r\n";
  return lines + "\r\n";
}

void SendEndlessHead(TcpTestConnection& connection) {
  const std::string value(64, 'h');
  // Sends numbered lines until a send fails, when the peer closes or the server stops.
  for (size_t line = 0; connection.Send("X-Endless-" + std::to_string(line) + ": " + value + "\r\n"); ++line) {
  }
}

// The body's bytes, paced and counted as the response asks.
class BodySender {
public:
  BodySender(TcpTestConnection& connection, const HttpTestResponse& response)
      : connection_(connection), response_(response), start_(std::chrono::steady_clock::now()) {}

  bool Send(std::string_view bytes) {
    // Pieces are a fiftieth of the rate, so about 50 sends a second. 1000 B/s gives 20-byte
    // pieces, and rates below 50 give 1-byte pieces.
    const size_t piece = response_.bytes_per_second == 0 ? bytes.size() : std::max<size_t>(response_.bytes_per_second / 50, 1);
    for (size_t at = 0; at < bytes.size(); at += piece) {
      const std::string_view part = bytes.substr(at, piece);
      if (!WaitForTurn() || !connection_.Send(part)) return false;
      sent_ += part.size();
      if (response_.body_bytes_sent) *response_.body_bytes_sent += static_cast<int64_t>(part.size());
    }
    return true;
  }

private:
  // Until the bytes sent so far are due at the paced rate.
  bool WaitForTurn() const {
    if (response_.bytes_per_second == 0) return true;
    // Worked case: at 1000 B/s with 500 bytes sent, the next piece is due 500 ms after start_. The
    // first piece is due at once.
    const auto due = start_ + std::chrono::milliseconds(sent_ * 1000 / response_.bytes_per_second);
    const auto now = std::chrono::steady_clock::now();
    // start_ is fixed, so after a pause in SendBody the due times already lie in the past. Pieces
    // then go back to back until the rate catches up.
    if (due <= now) return true;
    return connection_.Pause(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count()));
  }

  TcpTestConnection& connection_;
  const HttpTestResponse& response_;
  const std::chrono::steady_clock::time_point start_;
  uint64_t sent_ = 0;
};

void SendBody(TcpTestConnection& connection, const HttpTestResponse& response) {
  const std::string wire =
      response.framing == BodyFraming::kChunked ? Chunked(response.body, response.chunk_size) : response.body;
  const std::string_view bytes = wire;
  // Positions count the bytes on the wire, chunk framing included; the cut is clamped to the
  // wire's length.
  const size_t cut = std::min(response.close_at_body_byte.value_or(bytes.size()), bytes.size());
  BodySender sender(connection, response);
  size_t sent = 0;
  // A pause at byte 0 sends an empty prefix first and then pauses. A pause at or past the cut
  // never happens.
  if (response.pause_ms > 0 && response.pause_at_body_byte < cut) {
    sent = response.pause_at_body_byte;
    if (!sender.Send(bytes.substr(0, sent)) || !connection.Pause(response.pause_ms)) return;
  }
  // With close_at_body_byte set, sending stops at the cut, and the connection ends once Serve
  // returns.
  if (!sender.Send(bytes.substr(sent, cut - sent)) || response.close_at_body_byte) return;
  if (!response.endless_body) return;
  const std::string filler(kFillerPiece, 'x');
  // Filler is neither paced nor counted in body_bytes_sent.
  while (connection.Send(filler)) {
  }
}

}  // namespace

void SendHttpTestResponse(TcpTestConnection& connection, const HttpTestResponse& response) {
  // A delay of 0 returns at once unless the server is stopping.
  if (!connection.Pause(response.delay_before_head_ms) || !connection.Send(StatusLine(response))) return;
  // An endless head never reaches the header lines or the body.
  if (response.endless_head) return SendEndlessHead(connection);
  if (connection.Send(HeaderLines(response))) SendBody(connection, response);
}

HttpTestServer::HttpTestServer(Handler handler, const std::string& host, uint16_t port)
    : handler_(std::move(handler)), host_(host), tcp_([this](TcpTestConnection& connection) { Serve(connection); }, host, port) {}

std::string HttpTestServer::Url(std::string_view path) const {
  return "http://" + host_ + ":" + std::to_string(Port()) + std::string(path);
}

void HttpTestServer::SetHandler(Handler handler) {
  const std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void HttpTestServer::SetAcceptDelay(uint32_t ms) {
  const std::lock_guard lock(mutex_);
  accept_delay_ms_ = ms;
}

std::vector<HttpTestRequest> HttpTestServer::Requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

size_t HttpTestServer::RequestCount() const {
  const std::lock_guard lock(mutex_);
  return requests_.size();
}

bool HttpTestServer::WaitForRequests(size_t count, uint32_t timeout_ms) const {
  std::unique_lock lock(mutex_);
  // The predicate is checked under the lock before waiting, so requests recorded before the call
  // count.
  return recorded_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return requests_.size() >= count; });
}

void HttpTestServer::Serve(TcpTestConnection& connection) {
  // Each request is answered by the handler set when the server began to wait for it.
  Handler handler;
  uint32_t accept_delay_ms = 0;
  {
    const std::lock_guard lock(mutex_);
    // The handler is copied under the lock, so SetHandler cannot change it mid-call. Calls run
    // without the lock, so handlers on several connections overlap.
    handler = handler_;
    accept_delay_ms = accept_delay_ms_;
  }
  // The accept delay is read once, when the connection begins.
  if (!connection.Pause(accept_delay_ms)) return;
  for (size_t on_connection = 0;; ++on_connection) {
    if (on_connection > 0) {
      const std::lock_guard lock(mutex_);
      // Later requests on a kept-alive connection pick up a handler set since.
      handler = handler_;
    }
    HttpTestRequest request;
    request.connection = connection.Number();
    request.on_connection = on_connection;
    // A failed read (peer gone, head too large, server stopping) ends the connection without
    // recording anything.
    if (!ReadHttpRequest(connection, request)) return;
    // Recorded before the handler runs, so WaitForRequests can return while the response is still
    // being built.
    Record(request);
    const HttpTestResponse response = handler(request);
    SendHttpTestResponse(connection, response);
    // Delays, pauses and pacing leave a keep-alive connection open; only these three faults end
    // it.
    const bool faulty = response.endless_head || response.close_at_body_byte || response.endless_body;
    if (!response.keep_alive || faulty) return;
  }
}

void HttpTestServer::Record(const HttpTestRequest& request) {
  {
    const std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  // Notifies after the lock is released, so woken waiters can take the lock at once.
  recorded_.notify_all();
}

}  // namespace corvane::test
