/*
 * Provides a non-blocking IPv4 UDP socket and SocketWakeUp, an eventfd by which another thread can
 * break a wait for datagrams. WaitReadable polls the socket and, when given, the wake-up event
 * together; ReceiveFrom then takes one datagram without blocking. Results are 0 or wsa codes, and
 * waits give a SocketWait value.
 */
#include "platform/udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

#include "platform/socket_layer.h"

namespace corvane {
namespace {

sockaddr_in SocketAddress(const Ipv4Endpoint& endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Endpoints are in host order; the socket address needs network order.
  address.sin_addr.s_addr = htonl(endpoint.address);
  address.sin_port = htons(endpoint.port);
  return address;
}

int Fd(const SocketHandle& socket) { return static_cast<int>(socket.get()); }
int Fd(const SystemHandle& handle) { return static_cast<int>(handle.get()); }
SocketHandle::Native SocketFromFd(int fd) { return static_cast<SocketHandle::Native>(fd); }

}  // namespace

// The eventfd counter starts at 0.
SocketWakeUp::SocketWakeUp() : event_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (!event_.valid()) throw ESocketLayerError("cannot create a socket wake-up event");
}

void SocketWakeUp::Signal() {
  const uint64_t one = 1;
  // A full counter is still signalled, so a failed write loses nothing.
  [[maybe_unused]] ssize_t written = ::write(Fd(event_), &one, sizeof one);
}

bool SocketWakeUp::Consume() const {
  uint64_t count = 0;
  // Reading resets the counter to 0, so many Signal calls wake one Consume; with nothing signalled
  // the non-blocking read fails and this gives false.
  return ::read(Fd(event_), &count, sizeof count) == static_cast<ssize_t>(sizeof count);
}

bool SocketWakeUp::Wait(uint32_t timeout_ms) {
  const PollDeadline deadline(timeout_ms);
  for (;;) {
    pollfd watched{Fd(event_), POLLIN, 0};
    const int ready = ::poll(&watched, 1, deadline.PollTimeout());
    // A readiness whose count another reader took first loops back to poll.
    if (ready > 0 && Consume()) return true;
    if (ready == 0 || (ready < 0 && errno != EINTR)) return false;
  }
}

int UdpSocket::Open() {
  // A failed socket() gives -1, which leaves socket_ invalid.
  socket_.reset(SocketFromFd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP)));
  return socket_.valid() ? 0 : LastSocketError();
}

int UdpSocket::Bind(const Ipv4Endpoint& local) {
  const sockaddr_in address = SocketAddress(local);
  if (::bind(Fd(socket_), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return LastSocketError();
  }
  return 0;
}

int UdpSocket::LocalPort(uint16_t& port) const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(Fd(socket_), reinterpret_cast<sockaddr*>(&address), &length) != 0) return LastSocketError();
  // After a Bind to port 0 this reads the port the system chose; on failure port keeps its value.
  port = ntohs(address.sin_port);
  return 0;
}

int UdpSocket::SendTo(std::span<const uint8_t> bytes, const Ipv4Endpoint& destination) const {
  const sockaddr_in address = SocketAddress(destination);
  const ssize_t sent = ::sendto(Fd(socket_), bytes.data(), bytes.size(), MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // A datagram is sent whole or not at all, so only failure is reported.
  return sent < 0 ? LastSocketError() : 0;
}

int UdpSocket::ReceiveFrom(std::span<uint8_t> buffer, ReceivedDatagram& datagram) const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // MSG_TRUNC reports the datagram's full size, so an oversized one fails as it does under Winsock.
  const ssize_t received = ::recvfrom(Fd(socket_), buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                                      reinterpret_cast<sockaddr*>(&address), &length);
  // With no datagram waiting this gives wsa::kWouldBlock.
  if (received < 0) return LastSocketError();
  datagram.sender = Ipv4Endpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
  // With a 512-byte buffer and a 700-byte datagram, length is 512 and the result kMessageSize;
  // sender is filled either way.
  datagram.length = std::min(static_cast<size_t>(received), buffer.size());
  return static_cast<size_t>(received) > buffer.size() ? wsa::kMessageSize : 0;
}

SocketWait UdpSocket::WaitReadable(uint32_t timeout_ms, const SocketWakeUp* wake) const {
  pollfd watched[2] = {{Fd(socket_), POLLIN, 0}, {wake ? Fd(wake->event_) : -1, POLLIN, 0}};
  // Without wake only the first entry is polled; a single poll, so a signal ends the wait instead
  // of restarting it.
  const int ready = ::poll(watched, wake ? 2 : 1, PollDeadline(timeout_ms).PollTimeout());
  if (ready < 0) return errno == EINTR ? SocketWait::kInterrupted : SocketWait::kFailed;
  if (ready == 0) return SocketWait::kTimedOut;
  // The wake-up is checked first, so it wins over a datagram ready at the same moment.
  if (wake && (watched[1].revents & POLLIN) && wake->Consume()) return SocketWait::kWoken;
  if (watched[0].revents & POLLNVAL) return SocketWait::kFailed;
  // An error or hang-up is taken by the next receive, which reports it.
  if (watched[0].revents & (POLLIN | POLLERR | POLLHUP)) return SocketWait::kReady;
  // Reached when, for example, the wake-up was ready but its count had already been consumed.
  return SocketWait::kInterrupted;
}

}  // namespace corvane
