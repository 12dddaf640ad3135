#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

inline constexpr size_t kMaxDnsLabel = 63;
inline constexpr size_t kMaxDnsEncodedName = 255;

// A standard recursive query for host_name (8-bit text, labels taken byte for byte; one trailing
// dot is allowed) of class IN and the given type. Nothing when the name cannot be encoded: an
// empty label, a label over 63 bytes or a name over 255 bytes.
std::optional<std::vector<uint8_t>> BuildDnsQuery(uint16_t id, const std::string& host_name, uint16_t query_type);

}  // namespace corvane
