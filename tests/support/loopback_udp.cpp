#include "support/loopback_udp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace corvane::test {

LoopbackUdpSocket::LoopbackUdpSocket(const std::string& address, uint16_t port)
    : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP)) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  if (!fd_.valid() || ::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 ||
      (ntohl(local.sin_addr.s_addr) >> 24) != 127) {
    throw std::runtime_error("test servers serve on loopback addresses only: " + address);
  }
  if (::bind(fd_.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    throw std::runtime_error("cannot bind a test socket on " + address);
  }
  socklen_t length = sizeof local;
  ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&local), &length);
  port_ = ntohs(local.sin_port);
}

void LoopbackUdpSocket::SendTo(std::span<const uint8_t> bytes, const sockaddr_in& destination) const {
  ::sendto(fd_.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&destination),
           sizeof destination);
}

LoopbackUdpServer::LoopbackUdpServer(const std::string& address, uint16_t port, Handler handler)
    : socket_(address, port), handler_(std::move(handler)) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot create a pipe");
  stop_read_.reset(ends[0]);
  stop_write_.reset(ends[1]);
  thread_ = std::thread([this] { Run(); });
}

LoopbackUdpServer::~LoopbackUdpServer() {
  const char stop = 0;
  [[maybe_unused]] ssize_t written = ::write(stop_write_.get(), &stop, 1);
  thread_.join();
}

void LoopbackUdpServer::Run() {
  std::vector<uint8_t> buffer(65536);
  for (;;) {
    pollfd watched[2] = {{socket_.Handle(), POLLIN, 0}, {stop_read_.get(), POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) continue;
    if (watched[1].revents != 0) return;
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const ssize_t received = ::recvfrom(socket_.Handle(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&sender), &length);
    if (received < 0) continue;
    handler_(std::vector<uint8_t>(buffer.begin(), buffer.begin() + received), sender);
  }
}

}  // namespace corvane::test
