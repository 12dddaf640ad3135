#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvane {

// Results of a DNS lookup.
inline constexpr int kDnsAnswered = 1;      // an answer to the query arrived (possibly without records)
inline constexpr int kDnsNoAnswer = 253;    // nothing usable arrived
inline constexpr int kDnsCannotSend = 254;  // the query could not be sent
inline constexpr int kDnsNoSocket = 255;    // the socket could not be set up

inline constexpr size_t kDnsHeaderSize = 12;

// Reads the answer datagram to the query query_id. A datagram shorter than a header gives
// kDnsNoAnswer and leaves results alone; otherwise results is cleared, a foreign identifier gives
// kDnsNoAnswer, and an answer gives kDnsAnswered with the text of every answer record of
// query_type, in answer order (none when the answer reports an error).
int ReadDnsAnswer(std::span<const uint8_t> datagram, uint16_t query_id, uint16_t query_type,
                  std::vector<std::string>& results);

}  // namespace corvane
