#include "support/loopback_tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace corvane::test {
namespace {

UniqueFd ListenOnLoopback(const std::string& host, uint16_t& port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  socklen_t length = sizeof address;
  // Only loopback addresses: a test server must never listen where the network can reach it.
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 || (ntohl(address.sin_addr.s_addr) >> 24) != 127) {
    throw std::runtime_error("LoopbackTcpServer: not a loopback address: " + host);
  }
  if (!fd.valid() || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.get(), SOMAXCONN) != 0 ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("LoopbackTcpServer: cannot listen on loopback");
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

void StopSignal::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
}

bool StopSignal::Pause(uint32_t ms) const {
  if (ms > 0) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
  }
  return !stopping_;
}

bool TcpTestConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    if (stop_.Stopping()) return false;
    const ssize_t sent = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return !stop_.Stopping();
}

bool TcpTestConnection::ReceiveSome(std::string& bytes, size_t limit) {
  char piece[4096];
  if (bytes.size() >= limit || stop_.Stopping()) return false;
  const size_t room = std::min(sizeof piece, limit - bytes.size());
  ssize_t received = 0;
  do {
    received = ::recv(fd_.get(), piece, room, 0);
  } while (received < 0 && errno == EINTR);
  if (received <= 0) return false;
  bytes.append(piece, static_cast<size_t>(received));
  return true;
}

void TcpTestConnection::ShutDown() { ::shutdown(fd_.get(), SHUT_RDWR); }

LoopbackTcpServer::LoopbackTcpServer(Script script, const std::string& host, uint16_t port)
    : script_(std::move(script)), port_(port), listener_(ListenOnLoopback(host, port_)), wake_(::eventfd(0, EFD_CLOEXEC)) {
  if (!wake_.valid()) throw std::runtime_error("LoopbackTcpServer: no wake-up event");
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackTcpServer::~LoopbackTcpServer() {
  {
    const std::lock_guard lock(mutex_);
    stop_.Stop();
    // Wakes every receive and send that a script is blocked in.
    for (const auto& connection : connections_) connection->ShutDown();
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
  acceptor_.join();
  for (const auto& connection : connections_) connection->thread_.join();
}

size_t LoopbackTcpServer::ConnectionCount() const {
  const std::lock_guard lock(mutex_);
  return accepted_;
}

void LoopbackTcpServer::AcceptLoop() {
  pollfd watched[2] = {{listener_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
  while (!stop_.Stopping()) {
    if (::poll(watched, 2, -1) < 0 && errno != EINTR) return;
    if (stop_.Stopping()) return;
    if (!(watched[0].revents & POLLIN)) continue;
    UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (fd.valid()) Start(std::move(fd));
    JoinFinished();
  }
}

void LoopbackTcpServer::Start(UniqueFd fd) {
  const std::lock_guard lock(mutex_);
  if (stop_.Stopping()) return;
  auto connection = std::make_unique<TcpTestConnection>(accepted_++, std::move(fd), stop_);
  TcpTestConnection& started = *connection;
  connections_.push_back(std::move(connection));
  started.thread_ = std::thread([this, &started] { Run(started); });
}

void LoopbackTcpServer::Run(TcpTestConnection& connection) {
  script_(connection);
  connection.ShutDown();
  connection.finished_ = true;
}

void LoopbackTcpServer::JoinFinished() {
  std::list<std::unique_ptr<TcpTestConnection>> finished;
  {
    const std::lock_guard lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      const auto next = std::next(it);
      if ((*it)->finished_) finished.splice(finished.end(), connections_, it);
      it = next;
    }
  }
  for (const auto& connection : finished) connection->thread_.join();
}

}  // namespace corvane::test
