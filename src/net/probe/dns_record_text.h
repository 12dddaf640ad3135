#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace corvane {

// The text form of one resource record's data, [data_start, data_end) of message, by the
// record's type: addresses dotted, names dotted, numbers in decimal, parts joined with ",".
// Nothing for a type without a text form, or for data too short for what its type holds.
// Requires data_start <= data_end <= message.size().
std::optional<std::string> DnsRecordText(std::span<const uint8_t> message, uint16_t type, size_t data_start,
                                         size_t data_end);

}  // namespace corvane
