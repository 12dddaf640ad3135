#include "net/probe/dns_query.h"

#include <string_view>

namespace corvane {
namespace {

constexpr uint16_t kRecursionDesired = 0x0100;
constexpr uint16_t kClassInternet = 1;

void Append16(std::vector<uint8_t>& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value >> 8));
  bytes.push_back(static_cast<uint8_t>(value & 0xFF));
}

// Appends the labels and the closing zero byte; false when the name cannot be encoded.
bool AppendName(std::vector<uint8_t>& bytes, std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  const size_t start = bytes.size();
  while (!name.empty()) {
    const size_t dot = name.find('.');
    const std::string_view label = name.substr(0, dot);
    if (label.empty() || label.size() > kMaxDnsLabel) return false;
    bytes.push_back(static_cast<uint8_t>(label.size()));
    bytes.insert(bytes.end(), label.begin(), label.end());
    if (dot == std::string_view::npos) break;
    name.remove_prefix(dot + 1);
    if (name.empty()) return false;  // "a..": the dot before the end left an empty label
  }
  bytes.push_back(0);
  return bytes.size() - start <= kMaxDnsEncodedName;
}

}  // namespace

std::optional<std::vector<uint8_t>> BuildDnsQuery(uint16_t id, const std::string& host_name, uint16_t query_type) {
  std::vector<uint8_t> query;
  Append16(query, id);
  Append16(query, kRecursionDesired);
  Append16(query, 1);  // one question
  Append16(query, 0);
  Append16(query, 0);
  Append16(query, 0);
  if (!AppendName(query, host_name)) return std::nullopt;
  Append16(query, query_type);
  Append16(query, kClassInternet);
  return query;
}

}  // namespace corvane
