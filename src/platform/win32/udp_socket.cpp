/*
 * Provides a non-blocking IPv4 UDP socket, plus a wake-up event that another thread can use to end
 * its wait. Open starts the socket layer, makes the socket non-blocking and turns off
 * connection-reset reports. Bind, SendTo and ReceiveFrom then return Winsock codes, with 0 for
 * success. WaitReadable ties the socket's readiness to a temporary event and waits on it together
 * with the SocketWakeUp, so a stop request does not have to wait for a datagram.
 */
#include "platform/udp_socket.h"

#include <winsock2.h>
#include <mswsock.h>
#include <windows.h>

#include <algorithm>

#include "platform/poll_deadline.h"
#include "platform/socket_layer.h"

namespace corvane {
namespace {

sockaddr_in SocketAddress(const Ipv4Endpoint& endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(endpoint.address);
  address.sin_port = htons(endpoint.port);
  return address;
}

SOCKET Native(const SocketHandle& socket) { return static_cast<SOCKET>(socket.get()); }
HANDLE Native(const SystemHandle& handle) { return reinterpret_cast<HANDLE>(handle.get()); }

// kWaitForever becomes INFINITE; any other value is taken as milliseconds.
DWORD WaitLimit(uint32_t timeout_ms) { return timeout_ms == kWaitForever ? INFINITE : timeout_ms; }

}  // namespace

// An auto-reset event: a successful wait takes the signal away, so each Signal ends one wait or
// one Consume.
SocketWakeUp::SocketWakeUp()
    : event_(reinterpret_cast<SystemHandle::Native>(::CreateEventW(nullptr, FALSE, FALSE, nullptr))) {
  // CreateEventW gives null on failure rather than INVALID_HANDLE_VALUE, so null is turned into
  // kNone before validity is checked.
  if (event_.get() == 0) event_.reset(SystemHandle::kNone);
  if (!event_.valid()) throw ESocketLayerError("cannot create a socket wake-up event");
}

void SocketWakeUp::Signal() { ::SetEvent(Native(event_)); }

// A zero-timeout wait, which on this auto-reset event also clears the signal it reports.
bool SocketWakeUp::Consume() const { return ::WaitForSingleObject(Native(event_), 0) == WAIT_OBJECT_0; }

bool SocketWakeUp::Wait(uint32_t timeout_ms) {
  return ::WaitForSingleObject(Native(event_), WaitLimit(timeout_ms)) == WAIT_OBJECT_0;
}

int UdpSocket::Open() {
  try {
    StartSocketLayer();
  } catch (const ESocketLayerError&) {
    return wsa::kNetworkDown;
  }
  socket_.reset(static_cast<SocketHandle::Native>(::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0,
                                                                WSA_FLAG_NO_HANDLE_INHERIT)));
  if (!socket_.valid()) return LastSocketError();
  u_long non_blocking = 1;
  // Non-blocking so that ReceiveFrom returns at once when nothing is waiting; WaitReadable does
  // the waiting.
  if (::ioctlsocket(Native(socket_), FIONBIO, &non_blocking) != 0) return LastSocketError();
  // Without this a port-unreachable answer to an earlier datagram fails the next receive, which
  // a probe that sends to many servers must not see.
  BOOL report = FALSE;
  DWORD returned = 0;
  ::WSAIoctl(Native(socket_), SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
  return 0;
}

int UdpSocket::Bind(const Ipv4Endpoint& local) {
  const sockaddr_in address = SocketAddress(local);
  if (::bind(Native(socket_), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return LastSocketError();
  }
  return 0;
}

int UdpSocket::LocalPort(uint16_t& port) const {
  sockaddr_in address{};
  int length = sizeof address;
  if (::getsockname(Native(socket_), reinterpret_cast<sockaddr*>(&address), &length) != 0) return LastSocketError();
  port = ntohs(address.sin_port);
  return 0;
}

int UdpSocket::SendTo(std::span<const uint8_t> bytes, const Ipv4Endpoint& destination) const {
  const sockaddr_in address = SocketAddress(destination);
  // The whole span goes out as one datagram. Only success or the error code is returned, not the
  // count of bytes sent.
  const int sent = ::sendto(Native(socket_), reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                            0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  return sent == SOCKET_ERROR ? LastSocketError() : 0;
}

int UdpSocket::ReceiveFrom(std::span<uint8_t> buffer, ReceivedDatagram& datagram) const {
  sockaddr_in address{};
  int length = sizeof address;
  const int received = ::recvfrom(Native(socket_), reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()),
                                  0, reinterpret_cast<sockaddr*>(&address), &length);
  if (received == SOCKET_ERROR) {
    const int code = LastSocketError();
    // An oversized datagram is gone, its first bytes in the buffer, as on every system here.
    if (code == wsa::kMessageSize) {
      datagram.sender = Ipv4Endpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
      // The length is the whole buffer, since that many bytes were kept; the caller still gets the
      // error code.
      datagram.length = buffer.size();
    }
    return code;
  }
  datagram.sender = Ipv4Endpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
  datagram.length = static_cast<size_t>(received);
  return 0;
}

SocketWait UdpSocket::WaitReadable(uint32_t timeout_ms, const SocketWakeUp* wake) const {
  // The socket's readiness becomes an event of its own, so one wait watches it and the wake-up.
  const HANDLE readable = ::WSACreateEvent();
  if (readable == WSA_INVALID_EVENT) return SocketWait::kFailed;
  // Stays kFailed when the event cannot be tied to the socket or when the wait itself fails.
  SocketWait result = SocketWait::kFailed;
  if (::WSAEventSelect(Native(socket_), readable, FD_READ | FD_CLOSE) == 0) {
    // The wake-up first: when both are ready the stop wins, and the lower index is taken.
    const HANDLE watched[2] = {wake ? Native(wake->event_) : readable, readable};
    // Without a wake-up only the socket's event is watched, and index 0 then means the socket is
    // ready.
    const DWORD count = wake ? 2 : 1;
    const DWORD ready = ::WaitForMultipleObjects(count, watched, FALSE, WaitLimit(timeout_ms));
    if (ready == WAIT_OBJECT_0) result = wake ? SocketWait::kWoken : SocketWait::kReady;
    if (ready == WAIT_OBJECT_0 + 1) result = SocketWait::kReady;
    if (ready == WAIT_TIMEOUT) result = SocketWait::kTimedOut;
    ::WSAEventSelect(Native(socket_), nullptr, 0);
  }
  ::WSACloseEvent(readable);
  return result;
}

}  // namespace corvane
