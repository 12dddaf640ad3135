/*
 * Runs a UDP echo server on loopback whose reply to a datagram depends on the mode at arrival:
 * echoed, held, shortened, lengthened or dropped. Every datagram is first recorded and announced
 * to waiters, whatever the mode, so WaitForDatagrams also counts held and silent ones.
 */
#include "support/echo_test_server.h"

namespace corvane::test {

EchoTestServer::EchoTestServer()
    : server_("127.0.0.1", 0,
              [this](const std::vector<uint8_t>& datagram, const Ipv4Endpoint& sender) { Reply(datagram, sender); }) {}

void EchoTestServer::SetMode(EchoMode mode) {
  std::lock_guard lock(lock_);
  mode_ = mode;
}

void EchoTestServer::ReleaseHeld() {
  std::lock_guard lock(lock_);
  // Held datagrams go out unchanged, in arrival order, each to its own sender.
  for (const auto& [bytes, sender] : held_) server_.Socket().SendTo(bytes, sender);
  held_.clear();
}

bool EchoTestServer::WaitForDatagrams(size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(lock_);
  // The predicate is checked once more on timeout, so the result is true whenever count has been
  // reached.
  return arrived_.wait_for(lock, limit, [&] { return datagrams_.size() >= count; });
}

std::vector<std::vector<uint8_t>> EchoTestServer::Datagrams() const {
  std::lock_guard lock(lock_);
  return datagrams_;
}

void EchoTestServer::Reply(const std::vector<uint8_t>& datagram, const Ipv4Endpoint& sender) {
  std::lock_guard lock(lock_);
  datagrams_.push_back(datagram);
  arrived_.notify_all();
  std::vector<uint8_t> reply = datagram;
  switch (mode_) {
    case EchoMode::kEcho:
      break;
    case EchoMode::kHold:
      // The original bytes are kept, so ReleaseHeld sends them in full even if the mode has
      // changed since.
      held_.emplace_back(datagram, sender);
      return;
    case EchoMode::kShortReply:
      // An empty datagram gets an empty reply.
      if (!reply.empty()) reply.pop_back();
      break;
    case EchoMode::kLongReply:
      reply.push_back(0x5A);
      break;
    case EchoMode::kSilent:
      return;
  }
  server_.Socket().SendTo(reply, sender);
}

}  // namespace corvane::test
