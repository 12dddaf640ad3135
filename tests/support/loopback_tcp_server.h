#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/system_handle.h"
#include "support/test_sockets.h"

namespace corvane::test {

// What a server's stop looks like to its connections: waits end at once when it comes.
class StopSignal {
public:
  bool Stopping() const { return stopping_.load(); }
  void Stop();
  // Waits ms; false when the stop came (before or during the wait).
  bool Pause(uint32_t ms) const;

private:
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
};

// One accepted connection as a script sees it. Every call gives up at once when the server stops.
class TcpTestConnection {
public:
  TcpTestConnection(size_t number, SocketHandle socket, const StopSignal& stop)
      : number_(number), socket_(std::move(socket)), stop_(stop) {}

  // 0 for the first connection the server accepted.
  size_t Number() const { return number_; }
  // False when the peer is gone or the server stops.
  bool Send(std::string_view bytes);
  // Appends the bytes that arrive next, keeping bytes at most limit long; false when the peer
  // has closed, the receive failed or bytes is already at the limit.
  bool ReceiveSome(std::string& bytes, size_t limit);
  bool Pause(uint32_t ms) const { return stop_.Pause(ms); }
  bool Stopping() const { return stop_.Stopping(); }
  // Ends both directions; the peer reads the end of the stream.
  void ShutDown();

private:
  friend class LoopbackTcpServer;

  size_t number_;
  SocketHandle socket_;  // closed only once its thread has been joined
  const StopSignal& stop_;
  std::thread thread_;
  std::atomic<bool> finished_{false};
};

// A TCP server on a free port of a loopback address (127.0.0.1 unless told) that runs a script on each connection it accepts, one
// thread per connection; the connection ends when its script returns. Destruction stops every
// script promptly: blocked transfers are shut down and pauses end.
class LoopbackTcpServer {
public:
  using Script = std::function<void(TcpTestConnection&)>;

  // Raises std::runtime_error when it cannot listen. port 0: a free one.
  explicit LoopbackTcpServer(Script script, const std::string& host = "127.0.0.1", uint16_t port = 0);
  ~LoopbackTcpServer();
  LoopbackTcpServer(const LoopbackTcpServer&) = delete;
  LoopbackTcpServer& operator=(const LoopbackTcpServer&) = delete;

  uint16_t Port() const { return port_; }
  size_t ConnectionCount() const;

private:
  void AcceptLoop();
  void Start(SocketHandle socket);
  void Run(TcpTestConnection& connection);
  void JoinFinished();

  Script script_;
  uint16_t port_ = 0;  // before listener_, which sets it when it is 0
  SocketHandle listener_;
  TestWakeUp wake_;
  StopSignal stop_;
  mutable std::mutex mutex_;
  size_t accepted_ = 0;
  std::list<std::unique_ptr<TcpTestConnection>> connections_;
  std::thread acceptor_;
};

}  // namespace corvane::test
