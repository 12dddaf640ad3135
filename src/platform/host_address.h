#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

// Name resolution through the system resolver, with the results in the forms the launcher keeps.
// Host names are 8-bit texts; an empty name never resolves.

// The host's first IPv4 address as its four bytes in network order read as one little-endian
// 32-bit integer (127.0.0.1 is 0x0100007F); 0 when the name does not resolve.
uint32_t HostAddressValue(const std::string& host);

// A dotted IPv4 text unchanged; otherwise the first resolved address in dotted form; the input
// unchanged when it does not resolve.
std::string HostAddressText(const std::string& host);

// Empties list, then adds a dotted IPv4 text alone, or every IPv4 address of the host in the
// resolver's order in dotted form; nothing when the name does not resolve.
void HostAddressList(const std::string& host, std::vector<std::string>& list);

// The integer of HostAddressValue for an address in host byte order (127.0.0.1 is 0x7F000001).
uint32_t NetworkOrderValue(uint32_t address);

}  // namespace corvane
