#include "support/test_sockets.h"

#include <cerrno>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include "platform/socket_layer.h"
#endif

namespace corvane::test {

#ifdef _WIN32
SocketHandle NewTestSocket(int type) {
  StartSocketLayer();
  const int protocol = type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP;
  return SocketHandle(static_cast<SocketHandle::Native>(
      ::WSASocketW(AF_INET, type, protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT)));
}

SocketHandle AcceptTestConnection(const SocketHandle& listener) {
  return SocketHandle(static_cast<SocketHandle::Native>(::accept(Native(listener), nullptr, nullptr)));
}

int PollTestSockets(pollfd* sockets, size_t count, int timeout_ms) {
  return ::WSAPoll(sockets, static_cast<ULONG>(count), timeout_ms);
}

void ShutDownTestSocket(const SocketHandle& socket) {
  ::shutdown(Native(socket), SD_BOTH);
  // A shutdown alone leaves a blocked receive waiting here.
  ::CancelIoEx(reinterpret_cast<HANDLE>(Native(socket)), nullptr);
}

long SendTestBytes(const SocketHandle& socket, const void* bytes, size_t length) {
  return ::send(Native(socket), static_cast<const char*>(bytes), static_cast<int>(length), 0);
}

long ReceiveTestBytes(const SocketHandle& socket, void* destination, size_t size) {
  return ::recv(Native(socket), static_cast<char*>(destination), static_cast<int>(size), 0);
}
#else
SocketHandle NewTestSocket(int type) {
  return SocketHandle(static_cast<SocketHandle::Native>(::socket(AF_INET, type | SOCK_CLOEXEC, 0)));
}

SocketHandle AcceptTestConnection(const SocketHandle& listener) {
  return SocketHandle(static_cast<SocketHandle::Native>(::accept4(Native(listener), nullptr, nullptr, SOCK_CLOEXEC)));
}

int PollTestSockets(pollfd* sockets, size_t count, int timeout_ms) {
  for (;;) {
    const int ready = ::poll(sockets, count, timeout_ms);
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

void ShutDownTestSocket(const SocketHandle& socket) { ::shutdown(Native(socket), SHUT_RDWR); }

long SendTestBytes(const SocketHandle& socket, const void* bytes, size_t length) {
  for (;;) {
    const long sent = ::send(Native(socket), bytes, length, MSG_NOSIGNAL);
    if (sent >= 0 || errno != EINTR) return sent;
  }
}

long ReceiveTestBytes(const SocketHandle& socket, void* destination, size_t size) {
  for (;;) {
    const long received = ::recv(Native(socket), destination, size, 0);
    if (received >= 0 || errno != EINTR) return received;
  }
}
#endif

bool LoopbackAddress(const char* text, in_addr& address) {
  return ::inet_pton(AF_INET, text, &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

TestWakeUp::TestWakeUp() : socket_(NewTestSocket(SOCK_DGRAM)) {
  address_.sin_family = AF_INET;
  address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address_;
  if (!socket_.valid() || ::bind(Native(socket_), reinterpret_cast<const sockaddr*>(&address_), sizeof address_) != 0 ||
      ::getsockname(Native(socket_), reinterpret_cast<sockaddr*>(&address_), &length) != 0) {
    throw std::runtime_error("cannot make a test wake-up socket");
  }
}

void TestWakeUp::Signal() const {
  const char one = 1;
  ::sendto(Native(socket_), &one, 1, 0, reinterpret_cast<const sockaddr*>(&address_), sizeof address_);
}

}  // namespace corvane::test
