/*
 * Gives test servers one set of socket calls over BSD sockets and Winsock. Addresses pass between
 * the host-order Ipv4Endpoint and the network-order sockaddr_in through SocketAddress and
 * Endpoint. On POSIX each blocking call is retried when a signal interrupts it. On Windows the
 * socket layer is started before each new socket. TestWakeUp binds a loopback datagram socket to a
 * port the system picks and sends itself one byte, so a WaitForTestSockets call that also watches
 * that socket returns.
 */
#include "support/test_sockets.h"

#include <stdexcept>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include "platform/socket_layer.h"
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace corvane::test {
namespace {

#ifdef _WIN32
using NativeSocket = SOCKET;
using socklen_t = int;
#else
using NativeSocket = int;
#endif

// SocketHandle keeps the native value in its own type; it is cast back to SOCKET on Windows or int
// elsewhere before each system call.
NativeSocket Native(const SocketHandle& socket) { return static_cast<NativeSocket>(socket.get()); }

// Ipv4Endpoint holds address and port in host order, so both are swapped to network order here;
// 0x7F000001 is 127.0.0.1.
sockaddr_in SocketAddress(const Ipv4Endpoint& endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(endpoint.address);
  address.sin_port = htons(endpoint.port);
  return address;
}

// The reverse of SocketAddress: network order back to host order.
Ipv4Endpoint Endpoint(const sockaddr_in& address) {
  return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

}  // namespace

#ifdef _WIN32
SocketHandle NewTestSocket(TestSocketKind kind) {
  // Winsock calls fail until the socket layer is started, so it is started for each new socket and
  // no test has to start it itself.
  StartSocketLayer();
  const bool stream = kind == TestSocketKind::kStream;
  return SocketHandle(static_cast<SocketHandle::Native>(::WSASocketW(
      AF_INET, stream ? SOCK_STREAM : SOCK_DGRAM, stream ? IPPROTO_TCP : IPPROTO_UDP, nullptr, 0,
      WSA_FLAG_NO_HANDLE_INHERIT)));
}

SocketHandle AcceptTestConnection(const SocketHandle& listener) {
  return SocketHandle(static_cast<SocketHandle::Native>(::accept(Native(listener), nullptr, nullptr)));
}

// A timeout of -1 waits with no time limit.
static int PollTestSockets(pollfd* sockets, size_t count) {
  return ::WSAPoll(sockets, static_cast<ULONG>(count), -1);
}

void ShutDownTestSocket(const SocketHandle& socket) {
  ::shutdown(Native(socket), SD_BOTH);
  // A shutdown alone leaves a blocked receive waiting here.
  ::CancelIoEx(reinterpret_cast<HANDLE>(Native(socket)), nullptr);
}

// Windows raises no signal when the peer has closed, so no send flag is passed and a failed call
// simply returns a negative count.
long SendTestBytes(const SocketHandle& socket, const void* bytes, size_t length) {
  return ::send(Native(socket), static_cast<const char*>(bytes), static_cast<int>(length), 0);
}

long ReceiveTestBytes(const SocketHandle& socket, void* destination, size_t size) {
  return ::recv(Native(socket), static_cast<char*>(destination), static_cast<int>(size), 0);
}

long ReceiveTestDatagram(const SocketHandle& socket, void* destination, size_t size, Ipv4Endpoint& sender) {
  sockaddr_in from{};
  socklen_t length = sizeof from;
  const long received = ::recvfrom(Native(socket), static_cast<char*>(destination), static_cast<int>(size), 0,
                                   reinterpret_cast<sockaddr*>(&from), &length);
  sender = Endpoint(from);
  return received;
}
#else
SocketHandle NewTestSocket(TestSocketKind kind) {
  // SOCK_CLOEXEC is set when the socket is created, so a program that another thread starts at the
  // same moment cannot inherit it.
  const int type = kind == TestSocketKind::kStream ? SOCK_STREAM : SOCK_DGRAM;
  return SocketHandle(static_cast<SocketHandle::Native>(::socket(AF_INET, type | SOCK_CLOEXEC, 0)));
}

SocketHandle AcceptTestConnection(const SocketHandle& listener) {
  // accept4 sets the same flag on the accepted socket when it is made.
  return SocketHandle(static_cast<SocketHandle::Native>(::accept4(Native(listener), nullptr, nullptr, SOCK_CLOEXEC)));
}

// Waits again when a signal cuts the wait short; any other failure is returned to the caller as
// -1.
static int PollTestSockets(pollfd* sockets, size_t count) {
  for (;;) {
    const int ready = ::poll(sockets, count, -1);
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

void ShutDownTestSocket(const SocketHandle& socket) { ::shutdown(Native(socket), SHUT_RDWR); }

long SendTestBytes(const SocketHandle& socket, const void* bytes, size_t length) {
  for (;;) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE, which
    // would end the test process.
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

// sender is set once, when the call succeeds or fails for a reason other than an interrupt.
long ReceiveTestDatagram(const SocketHandle& socket, void* destination, size_t size, Ipv4Endpoint& sender) {
  sockaddr_in from{};
  socklen_t length = sizeof from;
  for (;;) {
    const long received =
        ::recvfrom(Native(socket), destination, size, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (received >= 0 || errno != EINTR) {
      sender = Endpoint(from);
      return received;
    }
  }
}
#endif

bool LoopbackAddress(const std::string& text, uint32_t& address) {
  in_addr parsed{};
  if (::inet_pton(AF_INET, text.c_str(), &parsed) != 1 || (ntohl(parsed.s_addr) >> 24) != 127) return false;
  address = ntohl(parsed.s_addr);
  return true;
}

// When at.port is 0, getsockname reads back the port the system chose. An invalid socket fails
// before bind is tried. On any failure bound is left as it was.
bool BindTestSocket(const SocketHandle& socket, const Ipv4Endpoint& at, Ipv4Endpoint& bound) {
  sockaddr_in address = SocketAddress(at);
  socklen_t length = sizeof address;
  if (!socket.valid() || ::bind(Native(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(Native(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return false;
  }
  bound = Endpoint(address);
  return true;
}

bool ListenTestSocket(const SocketHandle& socket, int backlog) {
  // kFullBacklog (-1) becomes SOMAXCONN; any other value goes to listen unchanged.
  return ::listen(Native(socket), backlog == kFullBacklog ? SOMAXCONN : backlog) == 0;
}

bool ConnectTestSocket(const SocketHandle& socket, const Ipv4Endpoint& to) {
  const sockaddr_in address = SocketAddress(to);
  return ::connect(Native(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// Each socket is watched for input. revents is also set for errors and hang-ups, so those count as
// ready. The result has one entry per socket, in order; an empty result means the wait itself
// failed.
std::vector<bool> WaitForTestSockets(std::span<const SocketHandle* const> sockets) {
  std::vector<pollfd> watched;
  for (const SocketHandle* socket : sockets) watched.push_back({Native(*socket), POLLIN, 0});
  if (PollTestSockets(watched.data(), watched.size()) < 0) return {};
  std::vector<bool> ready;
  for (const pollfd& socket : watched) ready.push_back(socket.revents != 0);
  return ready;
}

void SendTestDatagram(const SocketHandle& socket, std::span<const uint8_t> bytes, const Ipv4Endpoint& to) {
  const sockaddr_in address = SocketAddress(to);
  ::sendto(Native(socket), reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0,
           reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

TestWakeUp::TestWakeUp() : socket_(NewTestSocket(TestSocketKind::kDatagram)) {
  if (!BindTestSocket(socket_, {0x7F000001, 0}, address_)) {
    throw std::runtime_error("cannot make a test wake-up socket");
  }
}

// One byte is enough to make the socket readable. Nothing here reads it back.
void TestWakeUp::Signal() const {
  const uint8_t one = 1;
  SendTestDatagram(socket_, std::span(&one, 1), address_);
}

}  // namespace corvane::test
