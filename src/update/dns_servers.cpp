/*
 * Parses comma-separated DNS server texts, gives the default public resolvers on port 53, and runs
 * A-record lookups over a list. ParseDnsServers splits the text at commas and passes each piece to
 * ParseEntry, which checks a dotted IPv4 address and an optional port.
 */
#include "update/dns_servers.h"

#include "net/probe/dns_resolver_list.h"
#include "platform/ini_document.h"

namespace corvane {
namespace {

constexpr uint16_t kTypeA = 1;
constexpr size_t kMaxPortDigits = 5;
constexpr size_t kMaxOctetDigits = 3;

bool IsDigits(std::string_view text, size_t max_digits) {
  if (text.empty() || text.size() > max_digits) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Only called on text that passed IsDigits, which allows at most five digits, so the value cannot
// overflow.
unsigned long DecimalValue(std::string_view digits) {
  unsigned long value = 0;
  for (const char c : digits) value = value * 10 + static_cast<unsigned long>(c - '0');
  return value;
}

// There must be exactly four parts, each one to three digits and at most 255. "1.2.3" fails the
// count, and "1..2.3" fails because its empty part fails IsDigits.
bool IsDottedIpv4(std::string_view text) {
  int parts = 0;
  while (true) {
    const size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (!IsDigits(part, kMaxOctetDigits) || DecimalValue(part) > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts == 4;
}

std::optional<DnsServerAddress> ParseEntry(std::string_view entry) {
  entry = TrimBlanks(entry);
  const size_t colon = entry.find(':');
  DnsServerAddress server;
  server.address = std::string(entry.substr(0, colon));
  if (!IsDottedIpv4(server.address)) return std::nullopt;
  if (colon == std::string_view::npos) return server;
  const std::string_view port = entry.substr(colon + 1);
  if (!IsDigits(port, kMaxPortDigits)) return std::nullopt;
  const unsigned long value = DecimalValue(port);
  if (value == 0 || value > 65535) return std::nullopt;
  server.port = static_cast<uint16_t>(value);
  return server;
}

}  // namespace

std::vector<DnsServerAddress> PublicDnsServers() {
  std::vector<DnsServerAddress> servers;
  for (const std::string_view resolver : PublicDnsResolvers()) servers.push_back({std::string(resolver), 53});
  return servers;
}

std::optional<std::vector<DnsServerAddress>> ParseDnsServers(std::string_view text) {
  if (SameTextAscii(TrimBlanks(text), "none")) return std::vector<DnsServerAddress>{};
  std::vector<DnsServerAddress> servers;
  while (true) {
    const size_t comma = text.find(',');
    const std::optional<DnsServerAddress> server = ParseEntry(text.substr(0, comma));
    // A 17th entry makes the whole text invalid rather than being dropped; an empty piece, such as
    // one after a trailing comma, fails as well.
    if (!server || servers.size() == kMaxDnsServers) return std::nullopt;
    servers.push_back(*server);
    if (comma == std::string_view::npos) return servers;
    text.remove_prefix(comma + 1);
  }
}

void LookupWithDnsServers(const std::string& host_name, std::span<const DnsServerAddress> servers,
                          DnsLookupOptions options, std::vector<std::string>& results,
                          const std::function<bool()>& stop_requested) {
  if (host_name.empty()) return;
  for (const DnsServerAddress& server : servers) {
    // Checked before each server, so a later server is asked only while the earlier ones left
    // results empty.
    if (!results.empty() || stop_requested()) return;
    options.port = server.port;
    TUDPDnsLookup lookup(options);
    lookup.Lookup(server.address, host_name, results, kTypeA);
  }
}

}  // namespace corvane
