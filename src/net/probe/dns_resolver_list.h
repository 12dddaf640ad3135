#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/probe/udp_dns_lookup.h"

namespace corvane {

// The public resolvers that the update thread asks when the system resolver fails, in the order
// of trial.
std::span<const std::string_view> PublicDnsResolvers();

// Asks each resolver in turn for the A records of host_name, one lookup object per resolver, and
// stops as soon as results holds an entry. results is not emptied first: entries already in it
// end the trial after the first resolver.
void LookupWithResolvers(const std::string& host_name, std::vector<std::string>& results,
                         std::span<const std::string_view> resolvers, const DnsLookupOptions& options = {});

}  // namespace corvane
