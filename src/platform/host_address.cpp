/*
 * Turns host names into the launcher's address forms using the resolver in host_lookup. Dotted
 * texts are kept as typed. Other names go through ResolveIpv4 or LookUpIpv4Addresses, and their
 * results are written out by DottedIpv4Text or packed by NetworkOrderValue.
 */
#include "platform/host_address.h"

#include <optional>

#include "platform/host_lookup.h"
#include "platform/udp_socket.h"

namespace corvane {

// Reverses the four bytes: 0x7F000001 becomes 0x0100007F.
uint32_t NetworkOrderValue(uint32_t address) {
  return ((address >> 24) & 0xFFu) | ((address >> 8) & 0xFF00u) | ((address << 8) & 0xFF0000u) |
         ((address << 24) & 0xFF000000u);
}

uint32_t HostAddressValue(const std::string& host) {
  if (host.empty()) return 0;
  const std::optional<uint32_t> address = ResolveIpv4(host);
  return address ? NetworkOrderValue(*address) : 0;
}

std::string HostAddressText(const std::string& host) {
  if (host.empty() || ParseDottedIpv4(host)) return host;
  const std::optional<uint32_t> address = ResolveIpv4(host);
  return address ? DottedIpv4Text(*address) : host;
}

void HostAddressList(const std::string& host, std::vector<std::string>& list) {
  list.clear();
  if (host.empty()) return;
  if (ParseDottedIpv4(host)) {
    list.push_back(host);
    return;
  }
  for (uint32_t address : LookUpIpv4Addresses(host)) list.push_back(DottedIpv4Text(address));
}

}  // namespace corvane
