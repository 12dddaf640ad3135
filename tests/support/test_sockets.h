#pragma once

// The sockets of the test servers: the same calls on both systems, the differences kept here.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdint>

#include "platform/system_handle.h"

namespace corvane::test {

#ifdef _WIN32
using NativeSocket = SOCKET;
using socklen_t = int;
#else
using NativeSocket = int;
#endif

inline NativeSocket Native(const SocketHandle& socket) { return static_cast<NativeSocket>(socket.get()); }

// A new IPv4 socket (SOCK_STREAM or SOCK_DGRAM) that started programs do not inherit; not valid
// when the system has none to give.
SocketHandle NewTestSocket(int type);
// A connection the listener has waiting.
SocketHandle AcceptTestConnection(const SocketHandle& listener);
// Waits without a time limit for the sockets' events; the result of poll.
int PollTestSockets(pollfd* sockets, size_t count, int timeout_ms);
// Ends both directions, which also ends a transfer that another thread is blocked in.
void ShutDownTestSocket(const SocketHandle& socket);
// Send without the process-ending signal of a closed peer.
long SendTestBytes(const SocketHandle& socket, const void* bytes, size_t length);
long ReceiveTestBytes(const SocketHandle& socket, void* destination, size_t size);
// The address of a loopback text, or nothing for any other: test servers never listen elsewhere.
bool LoopbackAddress(const char* text, in_addr& address);

// A wake-up that a poll watches beside the sockets: a loopback datagram socket that Signal sends
// one byte to.
class TestWakeUp {
public:
  TestWakeUp();
  void Signal() const;
  NativeSocket Handle() const { return Native(socket_); }

private:
  SocketHandle socket_;
  sockaddr_in address_{};
};

}  // namespace corvane::test
