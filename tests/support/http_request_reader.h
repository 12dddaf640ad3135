#pragma once

#include <string>
#include <string_view>

#include "support/http_test_server.h"

namespace corvane::test {

// Header names compare without regard to ASCII case.
bool SameHeaderName(std::string_view a, std::string_view b);
// The first header of that name (ASCII case ignored), or nullptr.
const std::string* FindHeader(const HttpHeaderList& headers, std::string_view name);

// Reads one request head (at most 64 KiB) and its "Content-Length" body (at most 16 MiB). False
// when the peer closes or fails before the head is complete.
bool ReadHttpRequest(TcpTestConnection& connection, HttpTestRequest& request);

// Fills method, target, version and headers from request.head.
void ParseHttpRequestHead(HttpTestRequest& request);

}  // namespace corvane::test
