/*
 * Gives the hardware address of the network adapter at a position in the system's list, after
 * loopback adapters are left out and the rest are sorted by interface index. The list is read
 * again from the system on each call. The address is written as upper-case hex byte pairs joined
 * by '-'.
 */
#include "platform/adapter_address.h"

#include <winsock2.h>
#include <iphlpapi.h>

#include <algorithm>
#include <vector>

namespace corvane {
namespace {

struct Adapter {
  ULONG index;
  std::string address_text;
};

// For example, the bytes 00 1A 2B give "00-1A-2B". A length of 0 gives an empty text.
std::string FormatAddress(const BYTE* bytes, ULONG length) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (ULONG i = 0; i < length; ++i) {
    if (!text.empty()) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0xF];
  }
  return text;
}

std::vector<Adapter> ReadAdapters() {
  // The list's size is not known beforehand; the system tells how much it needs.
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // On ERROR_BUFFER_OVERFLOW the system writes the size it needs into size, and the next try grows
  // the buffer to it. After four tries that still overflow, the list is given up as empty.
  for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = ::GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                    nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  std::vector<Adapter> adapters;
  if (result != NO_ERROR) return adapters;
  for (auto* entry = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); entry; entry = entry->Next) {
    if (entry->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
    // The length is capped at the size of the PhysicalAddress array, so the read stays inside it.
    const ULONG length = std::min<ULONG>(entry->PhysicalAddressLength, MAX_ADAPTER_ADDRESS_LENGTH);
    adapters.push_back({entry->IfIndex, FormatAddress(entry->PhysicalAddress, length)});
  }
  // Sorting by interface index gives a position that does not depend on the order in which the
  // system lists the adapters.
  std::sort(adapters.begin(), adapters.end(), [](const Adapter& a, const Adapter& b) { return a.index < b.index; });
  return adapters;
}

}  // namespace

std::string AdapterAddressText(int index) {
  // A negative index, or one at or past the adapter count, gives an empty text.
  if (index < 0) return {};
  const std::vector<Adapter> adapters = ReadAdapters();
  return static_cast<size_t>(index) < adapters.size() ? adapters[static_cast<size_t>(index)].address_text : std::string();
}

}  // namespace corvane
