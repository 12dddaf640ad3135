/*
 * Tests `NginxFixture`, which serves a temporary folder through an nginx it starts and stops. Each
 * test first skips itself through `CORVANE_SKIP_WITHOUT_NGINX` when that cannot run. `Fetch` sends
 * one GET with Connection: close, reads head lines up to the empty line and then reads the body
 * until the connection ends. The tests check range answers, gzip for clients that accept it, and
 * that the port refuses connections once the fixture is gone.
 */
#include "support/nginx_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "net/http/block_socket.h"
#include "platform/socket_layer.h"
#include "support/temp_folder.h"
#include "support/test_content.h"

namespace corvane {
namespace {

using test::NginxFixture;
using test::NginxOptions;
using test::TempFolder;

constexpr int kConnectTimeoutMs = 10000;

struct Answer {
  std::vector<std::string> head;  // status line and header lines
  std::string body;
};

// Sends a GET for target and reads the head line by line and the body to the end of the connection.
Answer Fetch(uint16_t port, const std::string& target, const std::string& extra_headers) {
  // On a failed connect the answer stays empty. The tests catch this through `head.empty()` and
  // print the fixture's error log.
  TBlockSocket socket;
  Answer answer;
  if (!socket.Connect("127.0.0.1", port, kConnectTimeoutMs)) return answer;
  // Connection: close makes the server end the connection after the body, which is how the body
  // read below ends.
  socket.SendText("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra_headers + "Connection: close\r\n\r\n");
  std::string line;
  while (socket.ReadLine(line) && !line.empty()) answer.head.push_back(line);
  std::string_view piece;
  while (socket.ReadBytes(0, piece) > 0) answer.body += piece;
  return answer;
}

// Only a whole, exact match counts, with the header name and value spelled as the server sent
// them.
bool HasLine(const Answer& answer, const std::string& wanted) {
  for (const std::string& line : answer.head) {
    if (line == wanted) return true;
  }
  return false;
}

// Checks both the answer and the access log, whose line for the request must record status 206.
TEST(NginxFixture, ServesARangeOfAFile) {
  CORVANE_SKIP_WITHOUT_NGINX();
  const TempFolder root;
  const std::string content = test::PatternBytes(100000);
  test::WriteFile(root / "data.bin", content);
  const NginxFixture nginx(NginxOptions{root.Path()});
  const Answer answer = Fetch(nginx.Port(), "/data.bin", "Range: Bytes=100-199\r\n");
  ASSERT_FALSE(answer.head.empty()) << nginx.ErrorLog();
  EXPECT_EQ(answer.head[0], "HTTP/1.1 206 Partial Content");
  EXPECT_TRUE(HasLine(answer, "Content-Range: bytes 100-199/100000"));
  EXPECT_EQ(answer.body, content.substr(100, 100));
  EXPECT_NE(nginx.AccessLog().find("GET /data.bin HTTP/1.1\" 206"), std::string::npos) << nginx.AccessLog();
}

// With gzip accepted, the 5000-byte text comes back gzip-coded and chunked. Without it, the same
// file comes back with its plain length.
TEST(NginxFixture, CompressesTextForClientsThatAcceptIt) {
  CORVANE_SKIP_WITHOUT_NGINX();
  const TempFolder root;
  test::WriteFile(root / "notes.txt", std::string(5000, 'n'));
  const NginxFixture nginx(NginxOptions{root.Path()});
  const Answer compressed = Fetch(nginx.Port(), "/notes.txt", "Accept-Encoding: gzip, deflate\r\n");
  ASSERT_FALSE(compressed.head.empty()) << nginx.ErrorLog();
  EXPECT_EQ(compressed.head[0], "HTTP/1.1 200 OK");
  EXPECT_TRUE(HasLine(compressed, "Content-Encoding: gzip"));
  EXPECT_TRUE(HasLine(compressed, "Transfer-Encoding: chunked"));
  const Answer plain = Fetch(nginx.Port(), "/notes.txt", "");
  EXPECT_TRUE(HasLine(plain, "Content-Length: 5000"));
  EXPECT_EQ(plain.body, std::string(5000, 'n'));
}

// After the fixture is destroyed, a connect to its old port must be refused, not left to time out.
TEST(NginxFixture, StopsWithTheFixture) {
  CORVANE_SKIP_WITHOUT_NGINX();
  const TempFolder root;
  auto nginx = std::make_unique<NginxFixture>(NginxOptions{root.Path(), 100000});
  const uint16_t port = nginx->Port();
  nginx.reset();
  TBlockSocket socket;
  EXPECT_FALSE(socket.Connect("127.0.0.1", port, kConnectTimeoutMs));
  EXPECT_EQ(socket.LastError(), wsa::kConnectionRefused);
}

}  // namespace
}  // namespace corvane
