#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"
#include "support/http_test_server.h"
#include "support/loopback_tcp_server.h"

namespace corvane::test {

// A scripted HTTP server like HttpTestServer, listening on another loopback address (127.0.0.2),
// so that a test can tell which host a client connected to. Answers one request per connection,
// one connection at a time. Raises std::runtime_error when it cannot listen.
class OtherHostHttpServer {
public:
  static constexpr const char* kAddress = "127.0.0.2";

  explicit OtherHostHttpServer(HttpTestServer::Handler handler);
  ~OtherHostHttpServer();
  OtherHostHttpServer(const OtherHostHttpServer&) = delete;
  OtherHostHttpServer& operator=(const OtherHostHttpServer&) = delete;

  uint16_t Port() const { return port_; }
  // "http://127.0.0.2:port" followed by path.
  std::string Url(std::string_view path) const;
  std::vector<HttpTestRequest> Requests() const;

private:
  void AcceptLoop();
  void Serve(UniqueFd fd);

  HttpTestServer::Handler handler_;
  uint16_t port_ = 0;
  UniqueFd listener_;
  UniqueFd wake_;
  StopSignal stop_;
  mutable std::mutex mutex_;
  size_t accepted_ = 0;
  TcpTestConnection* current_ = nullptr;
  std::vector<HttpTestRequest> requests_;
  std::thread acceptor_;
};

}  // namespace corvane::test
