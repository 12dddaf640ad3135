/*
 * Tests `HttpTestServer`, a loopback server whose script function builds one `HttpTestResponse`
 * for each recorded request. Clients connect with `TBlockSocket`, and `Exchange` reads until the
 * connection ends, so exact wire bytes can be compared. Response fields control framing, cutting
 * the body short, pauses, endless heads or bodies and delays, and the tests check that destroying
 * the server ends connections that are still waiting. `ContentResponse` and `ServeFolder` answer
 * Range requests and are checked both directly and over the socket.
 */
#include "support/http_test_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "net/http/block_socket.h"
#include "platform/socket_layer.h"
#include "support/http_test_responses.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::BodyFraming;
using test::ContentOptions;
using test::ContentResponse;
using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;
using test::RangeSupport;
using test::TextResponse;

// Generous limits, so that a loaded machine does not fail connects or waits.
constexpr int kConnectTimeoutMs = 10000;
constexpr uint32_t kRequestWaitMs = 10000;

// `extra_headers` goes just before the blank line that ends the head, so each header in it must
// end in CR LF.
std::string Get(std::string_view target, std::string_view extra_headers = "") {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(extra_headers) + "\r\n";
}

// Sends the request and returns every byte of the answer up to the end of the connection.
std::string Exchange(const HttpTestServer& server, const std::string& request) {
  TBlockSocket socket;
  // Failures come back as text in place of an answer, so a failed comparison shows the cause.
  if (!socket.Connect("127.0.0.1", server.Port(), kConnectTimeoutMs)) return "connect failed: " + socket.LastErrorText();
  if (socket.SendText(request) != static_cast<int>(request.size())) return "send failed";
  std::string answer;
  std::string_view piece;
  while (socket.ReadBytes(0, piece) > 0) answer += piece;
  return answer;
}

// The recorded Range uses "Bytes", and the header is looked up as "range". The parsed range must
// still come out as 100 to 199. In the answer, the script's own header precedes the Content-Length
// and Connection lines the server adds.
TEST(HttpTestServer, AnswersWithTheScriptAndRecordsTheRequest) {
  HttpTestServer server([](const HttpTestRequest&) {
    HttpTestResponse response = TextResponse("hello");
    response.headers.emplace_back("X-A", "1");
    return response;
  });
  const std::string request =
      "GET /patch/a%20b.zip?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: Bytes=100-199\r\nConnection: close\r\n\r\n";
  EXPECT_EQ(Exchange(server, request),
            "HTTP/1.1 200 OK\r\nX-A: 1\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
  const std::vector<HttpTestRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The recorded head is the request exactly as sent, including the final blank line.
  EXPECT_EQ(requests[0].head, request);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/patch/a%20b.zip?x=1");
  EXPECT_EQ(requests[0].version, "HTTP/1.1");
  EXPECT_EQ(requests[0].Header("range"), "Bytes=100-199");
  ASSERT_TRUE(requests[0].Range());
  EXPECT_EQ(requests[0].Range()->first, 100);
  EXPECT_EQ(requests[0].Range()->last, 199);
}

TEST(HttpTestServer, RecordsTheRequestBody) {
  HttpTestServer server([](const HttpTestRequest&) { return TextResponse(""); });
  // The three body bytes follow the head, and the server must read them by Content-Length.
  Exchange(server, "POST /form HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc");
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].body, "abc");
}

struct WireCase {
  const char* label;
  HttpTestResponse response;
  std::string wire;
};

// With a `chunk_size` of 4, the 11-byte "hello world" goes out as chunks of 4, 4 and 3 and then
// the zero chunk.
HttpTestResponse WithFraming(std::string body, BodyFraming framing, size_t chunk_size = 4096) {
  HttpTestResponse response = TextResponse(std::move(body));
  response.framing = framing;
  response.chunk_size = chunk_size;
  return response;
}

// Content-Length still announces all 10 bytes, but the connection closes after `byte` of them.
HttpTestResponse CutAt(size_t byte) {
  HttpTestResponse response = TextResponse("0123456789");
  response.close_at_body_byte = byte;
  return response;
}

// The scripted Content-Length replaces the server's own and is not sent twice, and no Connection
// header is added. The connection still ends after the three real bytes.
HttpTestResponse WrongLength() {
  HttpTestResponse response = TextResponse("abc");
  response.headers.emplace_back("Content-Length", "10");
  response.add_connection_close = false;
  return response;
}

// Sends four body bytes, waits 20 ms, then sends the rest. The bytes on the wire are the same as
// without the pause.
HttpTestResponse PausedBody() {
  HttpTestResponse response = TextResponse("0123456789");
  response.pause_at_body_byte = 4;
  response.pause_ms = 20;
  return response;
}

class ResponseOnTheWire : public ::testing::TestWithParam<WireCase> {};

TEST_P(ResponseOnTheWire, IsExactlyTheScript) {
  // The script runs inside the server, and it reads the current case from `GetParam()`.
  HttpTestServer server([](const HttpTestRequest&) { return GetParam().response; });
  EXPECT_EQ(Exchange(server, Get("/")), GetParam().wire);
}

// Each case is named after its label so failures say which response went wrong.
INSTANTIATE_TEST_SUITE_P(
    HttpTestServer, ResponseOnTheWire,
    ::testing::Values(
        WireCase{"Chunked", WithFraming("hello world", BodyFraming::kChunked, 4),
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                 "4\r\nhell\r\n4\r\no wo\r\n3\r\nrld\r\n0\r\n\r\n"},
        WireCase{"UntilClose", WithFraming("all", BodyFraming::kUntilClose),
                 "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nall"},
        WireCase{"ClosedMidBody", CutAt(4), "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n0123"},
        WireCase{"ScriptedLengthWins", WrongLength(), "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"},
        WireCase{"PauseInBody", PausedBody(),
                 "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n0123456789"},
        WireCase{"Redirect", test::RedirectResponse(302, "http://127.0.0.1:1/next", "id=7"),
                 "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/next\r\nSet-Cookie: id=7\r\n"
                 "Content-Length: 0\r\nConnection: close\r\n\r\n"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// The server sends header lines numbered from 0 without ever ending the head. The test reads the
// first 2000 and checks that they come in order.
TEST(HttpTestServer, EndlessHeadGoesOnUntilTheClientLeaves) {
  HttpTestServer server([](const HttpTestRequest&) {
    HttpTestResponse response;
    response.endless_head = true;
    return response;
  });
  TBlockSocket socket;
  ASSERT_TRUE(socket.Connect("127.0.0.1", server.Port(), kConnectTimeoutMs));
  socket.SendText(Get("/"));
  std::string line;
  ASSERT_TRUE(socket.ReadLine(line));
  EXPECT_EQ(line, "HTTP/1.1 200 OK");
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(socket.ReadLine(line));
    ASSERT_EQ(line.rfind("X-Endless-" + std::to_string(i) + ": ", 0), 0u) << line;
  }
}

// The server is held in a `unique_ptr` so it can be destroyed partway through. After a million
// bytes it is destroyed, the client's reads must then end, and `LastError` of 0 shows they ended
// without a socket error.
TEST(HttpTestServer, EndlessBodyEndsWhenTheServerGoes) {
  auto server = std::make_unique<HttpTestServer>([](const HttpTestRequest&) {
    HttpTestResponse response = TextResponse("start");
    response.framing = BodyFraming::kUntilClose;
    response.endless_body = true;
    return response;
  });
  TBlockSocket socket;
  ASSERT_TRUE(socket.Connect("127.0.0.1", server->Port(), kConnectTimeoutMs));
  socket.SendText(Get("/"));
  std::string received;
  std::string_view piece;
  while (received.size() < 1000000 && socket.ReadBytes(0, piece) > 0) received += piece;
  ASSERT_GE(received.size(), 1000000u);
  server.reset();
  while (socket.ReadBytes(0, piece) > 0) {
  }
  EXPECT_EQ(socket.LastError(), 0) << socket.LastErrorText();
}

// The head is held back for 600000 ms. Once the request is recorded the server is inside that
// delay, and destroying it must end the connection at once rather than after the delay.
TEST(HttpTestServer, DelayedAnswerEndsWhenTheServerGoes) {
  auto server = std::make_unique<HttpTestServer>([](const HttpTestRequest&) {
    HttpTestResponse response = TextResponse("late");
    response.delay_before_head_ms = 600000;
    return response;
  });
  TBlockSocket socket;
  ASSERT_TRUE(socket.Connect("127.0.0.1", server->Port(), kConnectTimeoutMs));
  socket.SendText(Get("/"));
  ASSERT_TRUE(server->WaitForRequests(1, kRequestWaitMs));
  server.reset();
  std::string line;
  EXPECT_FALSE(socket.ReadLine(line));
}

// With the accept delay, the connection is counted but the request is never read. The client's 100
// ms receive wait therefore ends `ReadLine` with a timeout, and no request is recorded.
TEST(HttpTestServer, AcceptDelayHoldsTheRequestBack) {
  HttpTestServer server([](const HttpTestRequest&) { return TextResponse("x"); });
  server.SetAcceptDelay(600000);
  TBlockSocket socket;
  socket.SetReceiveWait(100);
  ASSERT_TRUE(socket.Connect("127.0.0.1", server.Port(), kConnectTimeoutMs));
  socket.SendText(Get("/"));
  std::string line;
  EXPECT_FALSE(socket.ReadLine(line));
  EXPECT_EQ(socket.LastError(), wsa::kTimedOut);
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_EQ(server.ConnectionCount(), 1u);
}

// Five clients run at once through `std::async`, each asking for its own 10-byte range of a
// 100000-byte content. The counter is atomic because the script runs for each connection. Every
// answer must be a 206 starting at its own offset.
TEST(HttpTestServer, ServesConcurrentConnections) {
  const std::string content(100000, 'c');
  std::atomic<int> answered{0};
  HttpTestServer server([&](const HttpTestRequest& request) {
    ++answered;
    return ContentResponse(content, request);
  });
  constexpr int kClients = 5;
  std::vector<std::future<std::string>> answers;
  for (int i = 0; i < kClients; ++i) {
    const std::string range = "Range: bytes=" + std::to_string(i * 100) + "-" + std::to_string(i * 100 + 9) + "\r\n";
    answers.push_back(std::async(std::launch::async, [&server, range] { return Exchange(server, Get("/f", range)); }));
  }
  for (int i = 0; i < kClients; ++i) {
    const std::string answer = answers[i].get();
    EXPECT_EQ(answer.rfind("HTTP/1.1 206 Partial Content\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("Content-Range: bytes " + std::to_string(i * 100) + "-"), std::string::npos);
  }
  EXPECT_EQ(answered, kClients);
  EXPECT_EQ(server.ConnectionCount(), static_cast<size_t>(kClients));
}

struct RangeCase {
  const char* label;
  std::string range;  // "Range" value, empty for none
  RangeSupport support;
  int status;
  std::string body;
  std::string content_range;
};

class ContentResponseFor : public ::testing::TestWithParam<RangeCase> {};

// Calls `ContentResponse` directly, with no server. A request object holding only the Range header
// stands in for the client, and another one reuses `HttpTestRequest::Header` to look up
// Content-Range among the response headers.
TEST_P(ContentResponseFor, AnswersTheRange) {
  HttpTestRequest request;
  if (!GetParam().range.empty()) request.headers.emplace_back("Range", GetParam().range);
  const HttpTestResponse response = ContentResponse("0123456789", request, ContentOptions{GetParam().support, {}, {}});
  EXPECT_EQ(response.status, GetParam().status);
  EXPECT_EQ(response.body, GetParam().body);
  HttpTestRequest headers_of_response;
  headers_of_response.headers = response.headers;
  EXPECT_EQ(headers_of_response.Header("Content-Range"), GetParam().content_range);
}

INSTANTIATE_TEST_SUITE_P(
    HttpTestServer, ContentResponseFor,
    ::testing::Values(RangeCase{"Whole", "", RangeSupport::kHonour, 200, "0123456789", ""},
                      RangeCase{"Closed", "Bytes=2-5", RangeSupport::kHonour, 206, "2345", "bytes 2-5/10"},
                      RangeCase{"Open", "bytes=8-", RangeSupport::kHonour, 206, "89", "bytes 8-9/10"},
                      RangeCase{"PastTheEndIsCut", "bytes=8-20", RangeSupport::kHonour, 206, "89", "bytes 8-9/10"},
                      RangeCase{"FirstByteOnly", "Bytes=0-0", RangeSupport::kHonour, 206, "0", "bytes 0-0/10"},
                      RangeCase{"Unsatisfiable", "bytes=10-12", RangeSupport::kHonour, 416, "", "bytes */10"},
                      RangeCase{"Malformed", "bytes=x-1", RangeSupport::kHonour, 200, "0123456789", ""},
                      RangeCase{"Ignored", "bytes=2-5", RangeSupport::kIgnore, 200, "0123456789", ""}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// The target is percent-decoded and its query dropped before the file is looked up. Last-Modified
// comes from the options. A missing file, a path climbing out with "..", the root and a bad escape
// all get 404.
TEST(HttpTestServer, ServesAFolderWithRanges) {
  const test::TempFolder root;
  test::WriteFile(root / "a b.txt", "0123456789");
  HttpTestServer server(test::ServeFolder(root.Path(), ContentOptions{RangeSupport::kHonour, "Wed, 01 Jan 2020 00:00:00 GMT", {}}));
  const std::string answer = Exchange(server, Get("/a%20b.txt?v=1", "Range: Bytes=3-4\r\n"));
  EXPECT_EQ(answer.rfind("HTTP/1.1 206 Partial Content\r\n", 0), 0u) << answer;
  EXPECT_NE(answer.find("\r\nLast-Modified: Wed, 01 Jan 2020 00:00:00 GMT\r\n"), std::string::npos);
  EXPECT_EQ(answer.substr(answer.size() - 2), "34");
  for (const char* missing : {"/nothing.txt", "/../a%20b.txt", "/", "/%zz"}) {
    EXPECT_EQ(Exchange(server, Get(missing)).rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u) << missing;
  }
}

}  // namespace
}  // namespace corvane
