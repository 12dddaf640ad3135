/*
 * Runs a scripted DNS server on loopback. Each query is stored and passed to the responder, and
 * each reply it returns goes to the client from the server socket, from another port of the same
 * address, or from another address at the server's port. This lets tests send replies from sources
 * other than the server itself.
 */
#include "support/dns_test_server.h"

#include <stdexcept>

namespace corvane::test {

DnsTestServer::DnsTestServer(DnsResponder responder, const DnsTestServerOptions& options)
    : responder_(std::move(responder)),
      server_(options.address, options.port,
              [this](const std::vector<uint8_t>& query, const Ipv4Endpoint& client) { Answer(query, client); }) {
  std::lock_guard lock(lock_);
  // Port 0 binds a free port on the server's address.
  other_port_ = std::make_unique<LoopbackUdpSocket>(options.address, 0);
  if (!options.other_address.empty()) {
    // server_ is declared last but is still built before this body runs, so its port is known
    // here.
    other_address_ = std::make_unique<LoopbackUdpSocket>(options.other_address, server_.Port());
  }
}

std::vector<std::vector<uint8_t>> DnsTestServer::Queries() const {
  std::lock_guard lock(lock_);
  return queries_;
}

void DnsTestServer::Answer(const std::vector<uint8_t>& query, const Ipv4Endpoint& client) {
  std::lock_guard lock(lock_);
  // The query is stored before the responder runs, so Queries lists it even when no reply goes
  // out.
  queries_.push_back(query);
  for (const DnsTestReply& reply : responder_(query)) {
    switch (reply.source) {
      case DnsTestReply::Source::kServer:
        server_.Socket().SendTo(reply.bytes, client);
        break;
      case DnsTestReply::Source::kOtherPort:
        other_port_->SendTo(reply.bytes, client);
        break;
      case DnsTestReply::Source::kOtherAddress:
        if (!other_address_) throw std::logic_error("the server was made without another address");
        other_address_->SendTo(reply.bytes, client);
        break;
    }
  }
}

}  // namespace corvane::test
