#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/poll_deadline.h"
#include "platform/system_handle.h"

namespace corvane {

// An IPv4 address (host byte order, 127.0.0.1 is 0x7F000001) and a UDP port.
struct Ipv4Endpoint {
  uint32_t address = 0;
  uint16_t port = 0;
  friend bool operator==(const Ipv4Endpoint&, const Ipv4Endpoint&) = default;
};

// The value of a dotted IPv4 text in any form that inet_addr accepts ("1.2.3.4", "0x7f.1");
// nothing for other texts.
std::optional<uint32_t> ParseDottedIpv4(const std::string& text);
// The address in the form inet_ntoa writes.
std::string DottedIpv4Text(uint32_t address);


// An auto-reset signal that a socket wait watches besides its socket, so that another thread
// can end the wait without touching the socket.
class SocketWakeUp {
public:
  // Raises ESocketLayerError when the system cannot make one.
  SocketWakeUp();
  SocketWakeUp(const SocketWakeUp&) = delete;
  SocketWakeUp& operator=(const SocketWakeUp&) = delete;

  void Signal();
  // Waits up to timeout_ms; true when signalled, which also resets the signal.
  bool Wait(uint32_t timeout_ms);

private:
  friend class UdpSocket;
  // Clears the signal; true when it was set.
  bool Consume() const;
  SystemHandle event_;
};

enum class SocketWait { kReady, kTimedOut, kWoken, kInterrupted, kFailed };

struct ReceivedDatagram {
  size_t length = 0;
  Ipv4Endpoint sender;
};

// A non-blocking IPv4 UDP socket. Error results are Winsock-numbered codes, 0 for success.
class UdpSocket {
public:
  bool IsOpen() const { return socket_.valid(); }
  int Open();
  void Close() { socket_.reset(); }

  int Bind(const Ipv4Endpoint& local);
  int LocalPort(uint16_t& port) const;
  int SendTo(std::span<const uint8_t> bytes, const Ipv4Endpoint& destination) const;
  // Takes one waiting datagram: wsa::kWouldBlock when there is none, wsa::kMessageSize (and the
  // datagram is gone) when it is longer than the buffer.
  int ReceiveFrom(std::span<uint8_t> buffer, ReceivedDatagram& datagram) const;
  // Waits until a datagram can be taken, the time is up, or wake (when given) is signalled.
  SocketWait WaitReadable(uint32_t timeout_ms, const SocketWakeUp* wake = nullptr) const;

private:
  SocketHandle socket_;
};

}  // namespace corvane
