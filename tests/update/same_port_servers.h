#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/system_handle.h"
#include "support/http_test_server.h"
#include "support/loopback_tcp_server.h"
#include "support/test_sockets.h"

namespace corvane::test {

// Scripted HTTP servers on several loopback addresses that share one port, as the addresses of
// one update host do: a client that is told an address connects to it at the port of its URL.
// One thread per connection, one request per connection; pauses end when the servers go.
class SamePortHttpServers {
public:
  // Told which of the addresses the request came to.
  using Handler = std::function<HttpTestResponse(const std::string& address, const HttpTestRequest& request)>;

  struct Received {
    std::string address;
    HttpTestRequest request;
  };

  // Raises std::runtime_error when no port is free on all the addresses.
  SamePortHttpServers(std::vector<std::string> addresses, Handler handler);
  ~SamePortHttpServers();
  SamePortHttpServers(const SamePortHttpServers&) = delete;
  SamePortHttpServers& operator=(const SamePortHttpServers&) = delete;

  uint16_t Port() const { return port_; }
  // "http://host:port" followed by path; host need not be one of the addresses.
  std::string Url(std::string_view host, std::string_view path) const;
  std::vector<Received> Requests() const;
  // The request targets that reached one address.
  std::vector<std::string> TargetsAt(const std::string& address) const;

private:
  struct Connection {
    std::string address;
    std::unique_ptr<TcpTestConnection> connection;
    std::thread thread;
  };

  void AcceptLoop();
  void Serve(const std::string& address, TcpTestConnection& connection);

  Handler handler_;
  std::vector<std::string> addresses_;
  std::vector<SocketHandle> listeners_;
  uint16_t port_ = 0;
  TestWakeUp wake_;
  StopSignal stop_;
  mutable std::mutex mutex_;
  size_t accepted_ = 0;
  std::list<Connection> connections_;
  std::vector<Received> requests_;
  std::thread acceptor_;
};

}  // namespace corvane::test
