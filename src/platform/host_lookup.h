#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The IPv4 addresses (host byte order) of a host: a dotted text alone, otherwise every IPv4
// address the system resolver gives, in its order. Empty when the name cannot be resolved.
std::vector<uint32_t> LookUpIpv4Addresses(const std::string& host);
// The first of those addresses, or nothing.
std::optional<uint32_t> ResolveIpv4(const std::string& host);

}  // namespace corvane
