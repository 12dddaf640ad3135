#include "support/loopback_udp.h"

#include <stdexcept>

namespace corvane::test {

LoopbackUdpSocket::LoopbackUdpSocket(const std::string& address, uint16_t port)
    : socket_(NewTestSocket(SOCK_DGRAM)) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  if (!socket_.valid() || !LoopbackAddress(address.c_str(), local.sin_addr)) {
    throw std::runtime_error("test servers serve on loopback addresses only: " + address);
  }
  if (::bind(Handle(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    throw std::runtime_error("cannot bind a test socket on " + address);
  }
  socklen_t length = sizeof local;
  ::getsockname(Handle(), reinterpret_cast<sockaddr*>(&local), &length);
  port_ = ntohs(local.sin_port);
}

void LoopbackUdpSocket::SendTo(std::span<const uint8_t> bytes, const sockaddr_in& destination) const {
  ::sendto(Handle(), reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&destination),
           sizeof destination);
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
  std::vector<uint8_t> buffer(65536);
  for (;;) {
    pollfd watched[2] = {{socket_.Handle(), POLLIN, 0}, {stop_.Handle(), POLLIN, 0}};
    if (PollTestSockets(watched, 2, -1) < 0) continue;
    if (watched[1].revents != 0) return;
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const long received = ::recvfrom(socket_.Handle(), reinterpret_cast<char*>(buffer.data()),
                                     static_cast<int>(buffer.size()), 0, reinterpret_cast<sockaddr*>(&sender), &length);
    if (received < 0) continue;
    handler_(std::vector<uint8_t>(buffer.begin(), buffer.begin() + received), sender);
  }
}

}  // namespace corvane::test
