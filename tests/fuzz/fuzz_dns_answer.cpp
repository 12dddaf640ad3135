// The DNS answer reader on arbitrary datagrams. Input: two bytes of query type (big-endian), then
// the datagram; the query identifier is taken from the datagram so that its records are read.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "net/probe/dns_answer.h"
#include "net/probe/dns_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint16_t query_type = static_cast<uint16_t>((data[0] << 8) | data[1]);
  const std::span<const uint8_t> datagram(data + 2, size - 2);
  const uint16_t query_id = datagram.size() >= 2 ? static_cast<uint16_t>((datagram[0] << 8) | datagram[1]) : 0;
  std::vector<std::string> results;
  const int code = corvane::ReadDnsAnswer(datagram, query_id, query_type, results);
  if (code != corvane::kDnsAnswered && code != corvane::kDnsNoAnswer) __builtin_trap();
  // Every record takes at least ten bytes; no text outgrows its names and its data.
  if (results.size() > datagram.size() / 10) __builtin_trap();
  for (const std::string& text : results) {
    if (text.size() > 3 * corvane::kMaxDnsNameText + datagram.size()) __builtin_trap();
  }
  return 0;
}
