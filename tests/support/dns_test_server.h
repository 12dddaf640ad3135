#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/loopback_udp.h"

namespace corvane::test {

struct DnsTestReply {
  enum class Source { kServer, kOtherPort, kOtherAddress };
  std::vector<uint8_t> bytes;
  Source source = Source::kServer;
};

// The replies to one query, sent in order; none leaves the query unanswered.
using DnsResponder = std::function<std::vector<DnsTestReply>(const std::vector<uint8_t>& query)>;

struct DnsTestServerOptions {
  std::string address = "127.0.0.1";
  uint16_t port = 0;  // 0: a free port
  // The loopback address that replies of Source::kOtherAddress come from, at the server's port.
  std::string other_address;
};

// A loopback DNS server whose answers a test scripts. Replies of Source::kOtherPort come from the
// server's address at another port.
class DnsTestServer {
public:
  explicit DnsTestServer(DnsResponder responder, const DnsTestServerOptions& options = {});

  uint16_t Port() const { return server_.Port(); }
  std::vector<std::vector<uint8_t>> Queries() const;

private:
  void Answer(const std::vector<uint8_t>& query, const Ipv4Endpoint& client);

  DnsResponder responder_;
  mutable std::mutex lock_;
  std::vector<std::vector<uint8_t>> queries_;
  std::unique_ptr<LoopbackUdpSocket> other_port_;
  std::unique_ptr<LoopbackUdpSocket> other_address_;
  LoopbackUdpServer server_;
};

}  // namespace corvane::test
