/*
 * Binds a datagram socket on a loopback address, reporting the bound port. LoopbackUdpServer runs
 * a thread that hands every received datagram and its sender to the handler until the destructor's
 * stop signal wakes it.
 */
#include "support/loopback_udp.h"

#include <stdexcept>

namespace corvane::test {

LoopbackUdpSocket::LoopbackUdpSocket(const std::string& address, uint16_t port)
    : socket_(NewTestSocket(TestSocketKind::kDatagram)) {
  Ipv4Endpoint local{0, port};
  if (!socket_.valid() || !LoopbackAddress(address, local.address)) {
    throw std::runtime_error("test servers serve on loopback addresses only: " + address);
  }
  if (!BindTestSocket(socket_, local, local)) throw std::runtime_error("cannot bind a test socket on " + address);
  // Taken from the bind, so a requested 0 becomes the port in use.
  port_ = local.port;
}

void LoopbackUdpSocket::SendTo(std::span<const uint8_t> bytes, const Ipv4Endpoint& destination) const {
  SendTestDatagram(socket_, bytes, destination);
}

LoopbackUdpServer::LoopbackUdpServer(const std::string& address, uint16_t port, Handler handler)
    : socket_(address, port), handler_(std::move(handler)) {
  thread_ = std::thread([this] { Run(); });
}

LoopbackUdpServer::~LoopbackUdpServer() {
  stop_.Signal();
  thread_.join();
}

void LoopbackUdpServer::Run() {
  // 65536 bytes holds the largest datagram UDP can carry.
  std::vector<uint8_t> buffer(65536);
  const SocketHandle* const watched[] = {&socket_.Socket(), &stop_.Socket()};
  for (;;) {
    const std::vector<bool> ready = WaitForTestSockets(watched);
    if (ready.empty()) continue;
    // The stop wins over a datagram that is ready at the same time.
    if (ready[1]) return;
    Ipv4Endpoint sender;
    const long received = ReceiveTestDatagram(socket_.Socket(), buffer.data(), buffer.size(), sender);
    // Failed receives are skipped; an empty datagram still reaches the handler.
    if (received < 0) continue;
    // The handler runs on this one thread, for one datagram at a time.
    handler_(std::vector<uint8_t>(buffer.begin(), buffer.begin() + received), sender);
  }
}

}  // namespace corvane::test
