#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/http/block_socket.h"

namespace corvane {

// Connections kept open between requests, per server (the connect target and port): one whose
// response ended cleanly is put back here and serves the next request to the same server, so
// that a run of many small files does not pay a connection set-up for each. Thread-safe.
class TConnectionPool {
public:
  // Kept connections per server; beyond that a connection put back is closed.
  static constexpr size_t kMaxIdlePerServer = 32;

  TConnectionPool() = default;
  TConnectionPool(const TConnectionPool&) = delete;
  TConnectionPool& operator=(const TConnectionPool&) = delete;

  // The most recently kept connection to the server that is still open, or none. Connections
  // found closed by the server meanwhile are dropped.
  std::unique_ptr<TBlockSocket> Take(const std::string& target, int port);
  void Give(const std::string& target, int port, std::unique_ptr<TBlockSocket> socket);
  size_t IdleCount() const;

private:
  static std::string Key(const std::string& target, int port) { return target + ":" + std::to_string(port); }

  mutable std::mutex mutex_;
  std::map<std::string, std::vector<std::unique_ptr<TBlockSocket>>> idle_;
};

}  // namespace corvane
