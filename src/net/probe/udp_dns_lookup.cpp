/*
 * Performs one DNS query over UDP. Lookup opens a socket, and SendQuery resolves the server, draws
 * a fresh identifier and sends the built query. ReceiveAnswer then waits for the server's datagram
 * and passes it to ReadDnsAnswer. Each step runs only when the one before returned 0, and the
 * socket is closed whatever the outcome.
 */
#include "net/probe/udp_dns_lookup.h"

#include <random>

#include "net/probe/dns_answer.h"
#include "net/probe/dns_query.h"
#include "platform/host_lookup.h"
#include "platform/socket_layer.h"

namespace corvane {
namespace {

// Identifiers come from the system's entropy rather than the clock: a guessable identifier is
// what lets a forged answer through.
uint16_t NewQueryId() {
  std::random_device entropy;
  // ReadDnsAnswer later rejects any datagram whose identifier differs from the one stored in
  // query_id_.
  return static_cast<uint16_t>(std::uniform_int_distribution<int>(0, 32766)(entropy));
}

}  // namespace

TUDPDnsLookup::TUDPDnsLookup(const DnsLookupOptions& options) : options_(options) {}

int TUDPDnsLookup::Lookup(const std::string& server, const std::string& host_name,
                          std::vector<std::string>& results, uint16_t query_type) {
  int result = OpenSocket();
  Ipv4Endpoint destination;
  if (result == 0) result = SendQuery(server, host_name, query_type, destination);
  if (result == 0) result = ReceiveAnswer(destination, results, query_type);
  socket_.Close();
  return result;
}

int TUDPDnsLookup::OpenSocket() {
  // The calls short-circuit, so a failed open skips the bind, and any failure is reported as
  // kDnsNoSocket.
  if (socket_.Open() != 0 || socket_.Bind(Ipv4Endpoint{}) != 0 || socket_.LocalPort(local_port_) != 0) {
    return kDnsNoSocket;
  }
  return 0;
}

int TUDPDnsLookup::SendQuery(const std::string& server, const std::string& host_name, uint16_t query_type,
                             Ipv4Endpoint& destination) {
  const std::optional<uint32_t> address = ResolveIpv4(server);
  if (!address) return kDnsCannotSend;
  destination = Ipv4Endpoint{*address, options_.port};
  query_id_ = NewQueryId();
  const std::optional<std::vector<uint8_t>> query = BuildDnsQuery(query_id_, host_name, query_type);
  if (!query || socket_.SendTo(*query, destination) != 0) return kDnsCannotSend;
  return 0;
}

// Waits within the bound for a datagram from the server itself; anything else that arrives
// meanwhile is dropped.
int TUDPDnsLookup::ReceiveAnswer(const Ipv4Endpoint& server, std::vector<std::string>& results,
                                 uint16_t query_type) {
  const TickClock& clock = *options_.clock;
  const uint32_t start = clock.Now();
  for (;;) {
    // Unsigned difference, so a clock wrap between start and now still gives the true wait.
    const uint32_t waited = clock.Now() - start;
    if (waited >= options_.answer_wait_ms) return kDnsNoAnswer;
    // Waits only for what is left of the bound: 3000 ms with 1200 already spent gives 1800.
    switch (socket_.WaitReadable(options_.answer_wait_ms - waited)) {
      case SocketWait::kReady:
        break;
      case SocketWait::kWoken:
      case SocketWait::kInterrupted:
        continue;
      case SocketWait::kTimedOut:
      case SocketWait::kFailed:
        return kDnsNoAnswer;
    }
    ReceivedDatagram datagram;
    const int error = socket_.ReceiveFrom(message_, datagram);
    if (error == wsa::kWouldBlock || error == wsa::kInterrupted) continue;
    if (error != 0 && error != wsa::kMessageSize) return kDnsNoAnswer;
    // The sender is checked before the size error, so an oversized datagram from another address
    // is skipped, while one from the server ends the lookup.
    if (datagram.sender != server) continue;
    if (error != 0) return kDnsNoAnswer;
    received_length_ = datagram.length;
    // Only the bytes received this time are parsed, never leftovers in the rest of message_.
    return ReadDnsAnswer(std::span<const uint8_t>(message_).first(received_length_), query_id_, query_type,
                         results);
  }
}

}  // namespace corvane
