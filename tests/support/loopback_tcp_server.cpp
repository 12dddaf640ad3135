/*
 * Runs a TCP listener on a loopback address. One acceptor thread starts one thread per accepted
 * connection, and each runs the script. All connections share one StopSignal. The destructor sets
 * it, shuts down every connection socket and signals wake_ so the acceptor's wait returns, then
 * joins all threads. After each accept the acceptor joins connections whose scripts have ended, so
 * connections_ holds only live or not yet joined ones.
 */
#include "support/loopback_tcp_server.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace corvane::test {
namespace {

SocketHandle ListenOnLoopback(const std::string& host, uint16_t& port) {
  SocketHandle fd = NewTestSocket(TestSocketKind::kStream);
  Ipv4Endpoint address{0, port};
  // Only loopback addresses: a test server must never listen where the network can reach it.
  if (!LoopbackAddress(host, address.address)) {
    throw std::runtime_error("LoopbackTcpServer: not a loopback address: " + host);
  }
  if (!BindTestSocket(fd, address, address) || !ListenTestSocket(fd, kFullBacklog)) {
    throw std::runtime_error("LoopbackTcpServer: cannot listen on loopback");
  }
  // address.port is read back after binding, so a requested port 0 is reported as the port in use.
  port = address.port;
  return fd;
}

}  // namespace

void StopSignal::Stop() {
  {
    const std::lock_guard lock(mutex_);
    // Setting the flag under mutex_, though it is atomic, keeps a Pause from checking the
    // predicate and then missing this notify.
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
    // Sends may be partial, so the stop is checked before each remaining piece.
    if (stop_.Stopping()) return false;
    const long sent = SendTestBytes(socket_, bytes.data(), bytes.size());
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  // False also when the stop arrived during the last piece.
  return !stop_.Stopping();
}

bool TcpTestConnection::ReceiveSome(std::string& bytes, size_t limit) {
  char piece[4096];
  if (bytes.size() >= limit || stop_.Stopping()) return false;
  // room keeps bytes at or below limit; with 100 bytes and a limit of 102, at most 2 are read.
  const size_t room = std::min(sizeof piece, limit - bytes.size());
  const long received = ReceiveTestBytes(socket_, piece, room);
  if (received <= 0) return false;
  bytes.append(piece, static_cast<size_t>(received));
  return true;
}

void TcpTestConnection::ShutDown() { ShutDownTestSocket(socket_); }

LoopbackTcpServer::LoopbackTcpServer(Script script, const std::string& host, uint16_t port)
    : script_(std::move(script)), port_(port), listener_(ListenOnLoopback(host, port_)) {
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackTcpServer::~LoopbackTcpServer() {
  {
    // Start checks stop_ under the same lock, so no connection can be added after this loop and
    // miss its shutdown.
    const std::lock_guard lock(mutex_);
    stop_.Stop();
    // Wakes every receive and send that a script is blocked in.
    for (const auto& connection : connections_) connection->ShutDown();
  }
  wake_.Signal();
  acceptor_.join();
  // After acceptor_ is joined nothing else changes connections_.
  for (const auto& connection : connections_) connection->thread_.join();
}

size_t LoopbackTcpServer::ConnectionCount() const {
  const std::lock_guard lock(mutex_);
  return accepted_;
}

void LoopbackTcpServer::AcceptLoop() {
  const SocketHandle* const watched[] = {&listener_, &wake_.Socket()};
  while (!stop_.Stopping()) {
    const std::vector<bool> ready = WaitForTestSockets(watched);
    // An empty result means the wait failed, and the loop ends.
    if (ready.empty() || stop_.Stopping()) return;
    // Only the wake socket fired, so the loop checks the stop again.
    if (!ready[0]) continue;
    SocketHandle accepted = AcceptTestConnection(listener_);
    if (accepted.valid()) Start(std::move(accepted));
    // Finished connections are joined only here, after an accept attempt.
    JoinFinished();
  }
}

void LoopbackTcpServer::Start(SocketHandle socket) {
  const std::lock_guard lock(mutex_);
  if (stop_.Stopping()) return;
  auto connection = std::make_unique<TcpTestConnection>(accepted_++, std::move(socket), stop_);
  TcpTestConnection& started = *connection;
  connections_.push_back(std::move(connection));
  // The unique_ptr keeps started at a fixed address. thread_ is assigned under the lock, so
  // JoinFinished cannot see the connection before its thread is set.
  started.thread_ = std::thread([this, &started] { Run(started); });
}

void LoopbackTcpServer::Run(TcpTestConnection& connection) {
  script_(connection);
  connection.ShutDown();
  // finished_ is set after ShutDown, so the peer has read the end of the stream before the
  // connection is joined.
  connection.finished_ = true;
}

void LoopbackTcpServer::JoinFinished() {
  std::list<std::unique_ptr<TcpTestConnection>> finished;
  {
    const std::lock_guard lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      const auto next = std::next(it);
      // next is saved first because splice moves the node into the other list.
      if ((*it)->finished_) finished.splice(finished.end(), connections_, it);
      it = next;
    }
  }
  // Joins outside the lock, so Start and ConnectionCount are not held up meanwhile.
  for (const auto& connection : finished) connection->thread_.join();
}

}  // namespace corvane::test
