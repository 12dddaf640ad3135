#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "support/loopback_udp.h"

namespace corvane::test {

enum class EchoMode {
  kEcho,        // returns each datagram unchanged
  kHold,        // keeps the replies until ReleaseHeld
  kShortReply,  // returns all but the last byte
  kLongReply,   // returns the datagram and one more byte
  kSilent,      // returns nothing
};

// A loopback UDP echo server on a free port of 127.0.0.1.
class EchoTestServer {
public:
  EchoTestServer();

  uint16_t Port() const { return server_.Port(); }
  void SetMode(EchoMode mode);
  // Sends the replies kept in kHold mode.
  void ReleaseHeld();
  // Waits until count datagrams have arrived since the start; false when that takes over limit.
  bool WaitForDatagrams(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  std::vector<std::vector<uint8_t>> Datagrams() const;

private:
  void Reply(const std::vector<uint8_t>& datagram, const Ipv4Endpoint& sender);

  mutable std::mutex lock_;
  mutable std::condition_variable arrived_;
  EchoMode mode_ = EchoMode::kEcho;
  std::vector<std::vector<uint8_t>> datagrams_;
  std::vector<std::pair<std::vector<uint8_t>, Ipv4Endpoint>> held_;
  LoopbackUdpServer server_;
};

}  // namespace corvane::test
