/*
 * Resolves a host name to IPv4 addresses in host byte order. Dotted text is parsed directly, other
 * names go through getaddrinfo after the socket layer is started, and ResolveIpv4 keeps the first
 * address found.
 */
#include "platform/host_lookup.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <optional>

#include "platform/socket_layer.h"
#include "platform/udp_socket.h"

namespace corvane {

std::vector<uint32_t> LookUpIpv4Addresses(const std::string& host) {
  // Windows' resolver gives the machine's own addresses for an empty name; no name is no host,
  // as on Linux.
  if (host.empty()) return {};
  if (std::optional<uint32_t> dotted = ParseDottedIpv4(host)) return {*dotted};
  try {
    StartSocketLayer();
  } catch (const ESocketLayerError&) {
    // A socket layer that cannot start gives no addresses rather than an exception.
    return {};
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming a socket type keeps getaddrinfo from listing each address once per socket type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return {};
  std::vector<uint32_t> addresses;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in)) continue;
    sockaddr_in address{};
    // After the size check, the address is copied out byte by byte rather than read through a cast
    // pointer.
    std::copy_n(reinterpret_cast<const unsigned char*>(entry->ai_addr), sizeof address,
                reinterpret_cast<unsigned char*>(&address));
    addresses.push_back(ntohl(address.sin_addr.s_addr));
  }
  ::freeaddrinfo(found);
  return addresses;
}

std::optional<uint32_t> ResolveIpv4(const std::string& host) {
  const std::vector<uint32_t> addresses = LookUpIpv4Addresses(host);
  if (addresses.empty()) return std::nullopt;
  return addresses.front();
}

}  // namespace corvane
