/*
 * Checks the translation of native socket errors into Winsock numbers and the message each number
 * has. It also checks that a real refused loopback connection reads back, through LastSocketError,
 * as the refused number with its Windows text.
 */
#include "platform/socket_layer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

namespace corvane {
namespace {

TEST(SocketLayer, NativeErrorsGetWinsockNumbers) {
  // Each pair is a native errno value and the number SocketErrorFromErrno must return for it.
  const std::pair<int, int> cases[] = {
      {EWOULDBLOCK, 10035}, {EINPROGRESS, 10036}, {ETIMEDOUT, 10060}, {ECONNREFUSED, 10061},
      {ECONNRESET, 10054},  {EINTR, 10004},       {ENOTCONN, 10057},  {EHOSTUNREACH, 10065},
  };
  for (const auto& [native, code] : cases) {
    EXPECT_EQ(SocketErrorFromErrno(native), code) << native;
    // Every translated number must also have a message, so none is reported as a bare number.
    EXPECT_FALSE(SocketErrorMessage(code).empty());
  }
}

TEST(SocketLayer, RefusedLoopbackConnectionReads10061) {
  // The socket layer is started before any socket call whose error LastSocketError is expected to
  // report.
  StartSocketLayer();
  // A port that was just free: bind, note it, close, then connect to it.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  // sin_port stays zero, so bind picks any free loopback port, and getsockname then writes that
  // port back into address.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(probe);
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  // Nothing listens on the port once probe is closed, so the connect is refused.
  ASSERT_NE(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The error is read straight after the failed connect, before close runs on the client.
  EXPECT_EQ(LastSocketError(), wsa::kConnectionRefused);
  ::close(client);
  EXPECT_EQ(SocketErrorMessage(wsa::kConnectionRefused),
            "No connection could be made because the target machine actively refused it.");
}

}  // namespace
}  // namespace corvane
