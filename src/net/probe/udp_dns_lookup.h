#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/udp_socket.h"

namespace corvane {

struct DnsLookupOptions {
  uint16_t port = 53;
  // Eight silent resolvers in a row then hold the caller for at most 24 seconds.
  uint32_t answer_wait_ms = 3000;
  const TickClock* clock = &SystemTickClock();
};

// One DNS query over UDP to one server, answered without the system resolver. One object serves
// one Lookup.
class TUDPDnsLookup {
public:
  explicit TUDPDnsLookup(const DnsLookupOptions& options = {});

  // Asks server (a dotted IPv4 address or a host name) for the records of query_type of
  // host_name. Returns kDnsAnswered, kDnsNoAnswer, kDnsCannotSend or kDnsNoSocket (see
  // dns_answer.h); results changes only once a datagram of header size has come from the server.
  // Datagrams from any other address or port are not taken as the answer.
  int Lookup(const std::string& server, const std::string& host_name, std::vector<std::string>& results,
             uint16_t query_type);

private:
  int OpenSocket();
  int SendQuery(const std::string& server, const std::string& host_name, uint16_t query_type,
                Ipv4Endpoint& destination);
  int ReceiveAnswer(const Ipv4Endpoint& server, std::vector<std::string>& results, uint16_t query_type);

  DnsLookupOptions options_;
  UdpSocket socket_;
  uint16_t local_port_ = 0;
  uint16_t query_id_ = 0;
  size_t received_length_ = 0;
  std::array<uint8_t, 1024> message_{};
};

}  // namespace corvane
