#include "update/same_port_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/http_request_reader.h"

namespace corvane::test {
namespace {

constexpr int kPortAttempts = 20;

sockaddr_in LoopbackAddress(const std::string& address, uint16_t port) {
  sockaddr_in socket_address{};
  socket_address.sin_family = AF_INET;
  socket_address.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &socket_address.sin_addr) != 1 ||
      (ntohl(socket_address.sin_addr.s_addr) >> 24) != 127) {
    throw std::runtime_error("SamePortHttpServers: not a loopback address: " + address);
  }
  return socket_address;
}

// A listener on address:port; port 0 takes a free one and reports it.
UniqueFd Listen(const std::string& address, uint16_t& port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in socket_address = LoopbackAddress(address, port);
  socklen_t length = sizeof socket_address;
  if (!fd.valid() || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&socket_address), sizeof socket_address) != 0 ||
      ::listen(fd.get(), SOMAXCONN) != 0 ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&socket_address), &length) != 0) {
    return UniqueFd();
  }
  port = ntohs(socket_address.sin_port);
  return fd;
}

}  // namespace

SamePortHttpServers::SamePortHttpServers(std::vector<std::string> addresses, Handler handler)
    : handler_(std::move(handler)), addresses_(std::move(addresses)), wake_(::eventfd(0, EFD_CLOEXEC)) {
  for (int attempt = 0; attempt < kPortAttempts && listeners_.size() < addresses_.size(); ++attempt) {
    listeners_.clear();
    uint16_t port = 0;
    for (const std::string& address : addresses_) {
      UniqueFd listener = Listen(address, port);
      if (!listener.valid()) break;
      listeners_.push_back(std::move(listener));
    }
    port_ = port;
  }
  if (addresses_.empty() || listeners_.size() < addresses_.size() || !wake_.valid()) {
    throw std::runtime_error("SamePortHttpServers: no port free on every address");
  }
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

SamePortHttpServers::~SamePortHttpServers() {
  {
    const std::lock_guard lock(mutex_);
    stop_.Stop();
    for (Connection& connection : connections_) connection.connection->ShutDown();
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
  acceptor_.join();
  for (Connection& connection : connections_) connection.thread.join();
}

std::string SamePortHttpServers::Url(std::string_view host, std::string_view path) const {
  return "http://" + std::string(host) + ":" + std::to_string(port_) + std::string(path);
}

std::vector<SamePortHttpServers::Received> SamePortHttpServers::Requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> SamePortHttpServers::TargetsAt(const std::string& address) const {
  std::vector<std::string> targets;
  for (const Received& received : Requests()) {
    if (received.address == address) targets.push_back(received.request.target);
  }
  return targets;
}

void SamePortHttpServers::AcceptLoop() {
  std::vector<pollfd> watched;
  for (const UniqueFd& listener : listeners_) watched.push_back({listener.get(), POLLIN, 0});
  watched.push_back({wake_.get(), POLLIN, 0});
  while (!stop_.Stopping()) {
    if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) return;
    for (size_t i = 0; i < listeners_.size() && !stop_.Stopping(); ++i) {
      if (!(watched[i].revents & POLLIN)) continue;
      UniqueFd fd(::accept4(listeners_[i].get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!fd.valid()) continue;
      const std::lock_guard lock(mutex_);
      if (stop_.Stopping()) return;
      Connection& connection = connections_.emplace_back();
      connection.address = addresses_[i];
      connection.connection = std::make_unique<TcpTestConnection>(accepted_++, std::move(fd), stop_);
      connection.thread = std::thread([this, &connection] { Serve(connection.address, *connection.connection); });
    }
  }
}

void SamePortHttpServers::Serve(const std::string& address, TcpTestConnection& connection) {
  HttpTestRequest request;
  request.connection = connection.Number();
  if (!ReadHttpRequest(connection, request)) return;
  {
    const std::lock_guard lock(mutex_);
    requests_.push_back({address, request});
  }
  SendHttpTestResponse(connection, handler_(address, request));
  connection.ShutDown();
}

}  // namespace corvane::test
