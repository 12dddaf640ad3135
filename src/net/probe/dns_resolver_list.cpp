/*
 * Keeps a fixed list of public resolvers and asks them one by one for A records, each through a
 * new TUDPDnsLookup. The trial stops at the first resolver after which results is non-empty.
 */
#include "net/probe/dns_resolver_list.h"

#include <array>

namespace corvane {
namespace {

constexpr uint16_t kTypeA = 1;

constexpr std::array<std::string_view, 8> kPublicResolvers = {
    "114.114.114.114", "114.114.115.115", "208.67.222.222", "208.67.220.220",
    "8.8.8.8",         "8.8.4.4",         "198.153.192.1",  "198.153.194.1",
};

}  // namespace

std::span<const std::string_view> PublicDnsResolvers() { return kPublicResolvers; }

void LookupWithResolvers(const std::string& host_name, std::vector<std::string>& results,
                         std::span<const std::string_view> resolvers, const DnsLookupOptions& options) {
  for (const std::string_view resolver : resolvers) {
    // A new object for each resolver, since one TUDPDnsLookup serves only one Lookup.
    TUDPDnsLookup lookup(options);
    lookup.Lookup(std::string(resolver), host_name, results, kTypeA);
    if (!results.empty()) return;
  }
}

}  // namespace corvane
