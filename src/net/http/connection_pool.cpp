/*
 * Keeps idle connections as one stack per "target:port" key under one mutex. Take checks each
 * popped socket outside the lock, destroys closed ones and tries the next.
 */
#include "net/http/connection_pool.h"

namespace corvane {

std::unique_ptr<TBlockSocket> TConnectionPool::Take(const std::string& target, int port) {
  const std::string key = Key(target, port);
  for (;;) {
    std::unique_ptr<TBlockSocket> socket;
    {
      const std::lock_guard lock(mutex_);
      const auto found = idle_.find(key);
      // Popping leaves an emptied vector in the map, which this also treats as having none.
      if (found == idle_.end() || found->second.empty()) return nullptr;
      socket = std::move(found->second.back());
      found->second.pop_back();
    }
    // Servers close idle connections after a while; such a one is of no use.
    if (socket->StillOpen()) return socket;
  }
}

void TConnectionPool::Give(const std::string& target, int port, std::unique_ptr<TBlockSocket> socket) {
  if (socket == nullptr || !socket->Connected()) return;
  const std::lock_guard lock(mutex_);
  std::vector<std::unique_ptr<TBlockSocket>>& kept = idle_[Key(target, port)];
  // A socket that is not kept is destroyed when the parameter goes out of scope.
  if (kept.size() < kMaxIdlePerServer) kept.push_back(std::move(socket));
}

size_t TConnectionPool::IdleCount() const {
  const std::lock_guard lock(mutex_);
  size_t count = 0;
  for (const auto& [key, kept] : idle_) count += kept.size();
  return count;
}

}  // namespace corvane
