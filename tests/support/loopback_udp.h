#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/system_handle.h"
#include "support/test_sockets.h"

namespace corvane::test {

// A UDP socket bound to a loopback address. Raises std::runtime_error when it cannot be bound.
class LoopbackUdpSocket {
public:
  // port 0 takes a free port.
  explicit LoopbackUdpSocket(const std::string& address = "127.0.0.1", uint16_t port = 0);

  uint16_t Port() const { return port_; }
  const SocketHandle& Socket() const { return socket_; }
  void SendTo(std::span<const uint8_t> bytes, const Ipv4Endpoint& destination) const;

private:
  SocketHandle socket_;
  uint16_t port_ = 0;
};

// A loopback UDP server that hands each datagram to a handler on a thread of its own.
class LoopbackUdpServer {
public:
  using Handler = std::function<void(const std::vector<uint8_t>& datagram, const Ipv4Endpoint& sender)>;

  LoopbackUdpServer(const std::string& address, uint16_t port, Handler handler);
  ~LoopbackUdpServer();
  LoopbackUdpServer(const LoopbackUdpServer&) = delete;
  LoopbackUdpServer& operator=(const LoopbackUdpServer&) = delete;

  uint16_t Port() const { return socket_.Port(); }
  const LoopbackUdpSocket& Socket() const { return socket_; }

private:
  void Run();

  LoopbackUdpSocket socket_;
  Handler handler_;
  TestWakeUp stop_;
  std::thread thread_;
};

}  // namespace corvane::test
