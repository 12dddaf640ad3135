#pragma once

#include "support/http_test_server.h"

namespace corvane::test {

// A scripted HTTP server on another loopback address, so that a test can tell which host a
// client connected to.
class OtherHostHttpServer : public HttpTestServer {
public:
  static constexpr const char* kAddress = "127.0.0.2";

  explicit OtherHostHttpServer(Handler handler) : HttpTestServer(std::move(handler), kAddress) {}
};

}  // namespace corvane::test
