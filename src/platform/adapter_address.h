#pragma once

#include <string>

namespace corvane {

// The hardware address of the network adapter at the 0-based position index, as upper-case
// hexadecimal pairs joined by "-" (for example "00-1A-2B-3C-4D-5E"). Adapters are the system's
// network interfaces except loopback, ordered by interface index. Empty when there is no adapter
// at that position or it has no hardware address. Only reads local state.
std::string AdapterAddressText(int index);

// The same over a folder laid out like /sys/class/net: one folder per interface holding the
// files "ifindex", "flags", "addr_len" and "address".
std::string AdapterAddressText(int index, const std::string& interfaces_folder);

}  // namespace corvane
