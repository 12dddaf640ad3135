#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/probe/udp_dns_lookup.h"

namespace corvane {

// A DNS server that an update run asks when the system resolver cannot name an update server.
struct DnsServerAddress {
  std::string address;  // dotted IPv4
  uint16_t port = 53;
  bool operator==(const DnsServerAddress&) const = default;
};

// A longer list of DNS servers is refused: every silent one holds the run for seconds.
inline constexpr size_t kMaxDnsServers = 16;

// The public resolvers, in their order of trial: the launcher's default.
std::vector<DnsServerAddress> PublicDnsServers();

// Reads a list such as "127.0.0.1:5353, 10.0.0.1": dotted IPv4 addresses separated by commas,
// each optionally with ":port"; blanks around entries are ignored. The word "none" alone gives
// the empty list. Nothing when the text is anything else (an empty text included) or names more
// than kMaxDnsServers servers.
std::optional<std::vector<DnsServerAddress>> ParseDnsServers(std::string_view text);

// Asks each server in turn for the A records of host_name, one lookup per server, and stops as
// soon as results holds an entry or stop_requested says so. Nothing is asked about an empty name.
void LookupWithDnsServers(const std::string& host_name, std::span<const DnsServerAddress> servers,
                          DnsLookupOptions options, std::vector<std::string>& results,
                          const std::function<bool()>& stop_requested);

}  // namespace corvane
