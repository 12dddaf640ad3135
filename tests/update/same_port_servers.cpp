/*
 * Runs scripted HTTP servers on several loopback addresses that all listen on one port. The
 * constructor binds the first address to a free port and each further address to that same port,
 * starting over with a new port when one is taken. A single acceptor thread waits on all the
 * listeners plus a wake-up socket. For each accepted connection it starts a thread that reads one
 * request, records it under the mutex and sends the handler's response. The destructor raises the
 * stop signal, shuts the connections, wakes the acceptor and joins every thread.
 */
#include "update/same_port_servers.h"

#include <stdexcept>

#include "support/http_request_reader.h"

namespace corvane::test {
namespace {

// How many fresh ports are tried before the constructor gives up.
constexpr int kPortAttempts = 20;

// A listener on address:port; port 0 takes a free one and reports it.
SocketHandle Listen(const std::string& address, uint16_t& port) {
  // After binding, the port is read back from endpoint. The first call, made with port 0,
  // therefore hands the chosen port to the calls for the other addresses.
  Ipv4Endpoint endpoint{0, port};
  if (!LoopbackAddress(address, endpoint.address)) {
    throw std::runtime_error("SamePortHttpServers: not a loopback address: " + address);
  }
  SocketHandle fd = NewTestSocket(TestSocketKind::kStream);
  // A bind or listen failure returns an invalid handle instead of throwing, so the constructor can
  // try another port; only a non-loopback address throws.
  if (!BindTestSocket(fd, endpoint, endpoint) || !ListenTestSocket(fd, kFullBacklog)) return SocketHandle();
  port = endpoint.port;
  return fd;
}

}  // namespace

SamePortHttpServers::SamePortHttpServers(std::vector<std::string> addresses, Handler handler)
    : handler_(std::move(handler)), addresses_(std::move(addresses)) {
  // Each attempt starts from port 0 again and stops once every address has a listener.
  for (int attempt = 0; attempt < kPortAttempts && listeners_.size() < addresses_.size(); ++attempt) {
    listeners_.clear();
    uint16_t port = 0;
    for (const std::string& address : addresses_) {
      SocketHandle listener = Listen(address, port);
      // The first address that cannot bind ends the attempt with fewer listeners than addresses,
      // so the loop tries again.
      if (!listener.valid()) break;
      listeners_.push_back(std::move(listener));
    }
    port_ = port;
  }
  // With no addresses the loop never runs, and 0 listeners would equal 0 addresses, hence the
  // explicit check.
  if (addresses_.empty() || listeners_.size() < addresses_.size()) {
    throw std::runtime_error("SamePortHttpServers: no port free on every address");
  }
  // The acceptor starts only once listeners_ is complete, because AcceptLoop reads it without the
  // lock.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

SamePortHttpServers::~SamePortHttpServers() {
  {
    // The stop signal and the shutdowns happen under the same mutex that AcceptLoop holds when
    // adding a connection. No connection can therefore be added after this loop without seeing the
    // stop.
    const std::lock_guard lock(mutex_);
    stop_.Stop();
    for (Connection& connection : connections_) connection.connection->ShutDown();
  }
  // Wakes the acceptor from its wait so it can see the stop.
  wake_.Signal();
  acceptor_.join();
  // The acceptor has been joined, so connections_ no longer grows while it is walked here.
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
  std::vector<const SocketHandle*> watched;
  for (const SocketHandle& listener : listeners_) watched.push_back(&listener);
  // The wake socket goes last, so ready[i] for i below the listener count matches listeners_[i].
  watched.push_back(&wake_.Socket());
  while (!stop_.Stopping()) {
    const std::vector<bool> ready = WaitForTestSockets(watched);
    // An empty result from the wait ends the loop.
    if (ready.empty()) return;
    for (size_t i = 0; i < listeners_.size() && !stop_.Stopping(); ++i) {
      if (!ready[i]) continue;
      SocketHandle accepted = AcceptTestConnection(listeners_[i]);
      if (!accepted.valid()) continue;
      const std::lock_guard lock(mutex_);
      if (stop_.Stopping()) return;
      // connections_ is a std::list, so the reference captured by the new thread stays valid while
      // later connections are added.
      Connection& connection = connections_.emplace_back();
      connection.address = addresses_[i];
      // accepted_ numbers the connections in accept order. Each connection is given stop_, so
      // waits and pauses end when the servers go.
      connection.connection = std::make_unique<TcpTestConnection>(accepted_++, std::move(accepted), stop_);
      connection.thread = std::thread([this, &connection] { Serve(connection.address, *connection.connection); });
    }
  }
}

void SamePortHttpServers::Serve(const std::string& address, TcpTestConnection& connection) {
  HttpTestRequest request;
  request.connection = connection.Number();
  // A request that cannot be read is neither recorded nor answered.
  if (!ReadHttpRequest(connection, request)) return;
  {
    const std::lock_guard lock(mutex_);
    requests_.push_back({address, request});
  }
  SendHttpTestResponse(connection, handler_(address, request));
  // One request per connection: the connection is shut after the single response.
  connection.ShutDown();
}

}  // namespace corvane::test
