/*
 * Gives the hardware address of a non-loopback network adapter chosen by position. Each folder
 * under the interfaces folder (by default /sys/class/net) is read through its ifindex, flags,
 * addr_len and address files. Unreadable and loopback entries are dropped, and the rest are sorted
 * by index, then by name, so the index argument counts into that order. Colon-separated hex pairs
 * come out as upper-case pairs joined by dashes.
 */
#include "platform/adapter_address.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/posix/unique_fd.h"

namespace corvane {
namespace {

constexpr unsigned kLoopbackFlag = 0x8;      // IFF_LOOPBACK
constexpr size_t kMaxAddressBytes = 32;      // the longest hardware address the kernel keeps
constexpr size_t kMaxAttributeBytes = 256;   // every attribute read here is one short line
constexpr size_t kMaxInterfaces = 4096;

// address_text stays empty when the length or the address cannot be read or the address is
// malformed.
struct Adapter {
  long long index;
  std::string name;
  std::string address_text;
};

// The first line of a small attribute file, or nothing when it cannot be read.
std::optional<std::string> ReadAttribute(const std::filesystem::path& file) {
  UniqueFd in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return std::nullopt;
  std::string content(kMaxAttributeBytes, '\0');
  size_t done = 0;
  // Reads until end of file or kMaxAttributeBytes, whichever comes first, so a longer file is cut
  // at the limit; a read interrupted by a signal is retried.
  while (done < content.size()) {
    const ssize_t got = ::read(in.get(), content.data() + done, content.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  content.resize(done);
  const size_t line_end = content.find('\n');
  if (line_end != std::string::npos) content.resize(line_end);
  return content;
}

std::optional<unsigned long long> ParseNumber(std::string_view text, int base) {
  // Only base 16 drops a 0x prefix, the form the flags file uses. from_chars must consume every
  // character, so an empty text or trailing characters give nothing.
  if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) text.remove_prefix(2);
  unsigned long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// "aa:bb:cc" with at most length bytes taken, as "AA-BB-CC"; empty for a malformed address.
std::string FormatAddress(std::string_view address, size_t length) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (size_t taken = 0; taken < length; ++taken) {
    const size_t colon = address.find(':');
    const std::string_view pair = address.substr(0, colon);
    const std::optional<unsigned long long> byte = ParseNumber(pair, 16);
    // Each part must be one or two hex digits: "a" becomes "0A", while "abc" or an empty part
    // between two colons makes the whole result empty.
    if (pair.size() > 2 || !byte) return {};
    if (!text.empty()) text += '-';
    text += kHex[*byte >> 4];
    text += kHex[*byte & 0xF];
    // Ends at the last pair even when length allows more. With length 2, "aa:bb:cc" gives "AA-BB".
    if (colon == std::string_view::npos) break;
    address.remove_prefix(colon + 1);
  }
  return text;
}

std::optional<Adapter> ReadAdapter(const std::filesystem::path& folder) {
  const auto index_text = ReadAttribute(folder / "ifindex");
  const auto flags_text = ReadAttribute(folder / "flags");
  if (!index_text || !flags_text) return std::nullopt;
  const auto index = ParseNumber(*index_text, 10);
  const auto flags = ParseNumber(*flags_text, 16);
  // Loopback adapters and entries whose index or flags do not parse are left out, so they take no
  // position.
  if (!index || !flags || (*flags & kLoopbackFlag) != 0) return std::nullopt;

  Adapter adapter{static_cast<long long>(*index), folder.filename().string(), {}};
  const auto length_text = ReadAttribute(folder / "addr_len");
  const auto address = ReadAttribute(folder / "address");
  const auto length = length_text ? ParseNumber(*length_text, 10) : std::nullopt;
  if (length && address) {
    // Capping the length at kMaxAddressBytes bounds the loop even when addr_len holds a huge
    // number.
    adapter.address_text = FormatAddress(*address, std::min<size_t>(*length, kMaxAddressBytes));
  }
  return adapter;
}

std::vector<Adapter> ListAdapters(const std::string& interfaces_folder) {
  std::vector<Adapter> adapters;
  std::error_code error;
  // Stops at the first iteration error or once kMaxInterfaces adapters have been kept; skipped
  // entries do not count toward that limit.
  for (std::filesystem::directory_iterator entry(interfaces_folder, error), end;
       !error && entry != end && adapters.size() < kMaxInterfaces; entry.increment(error)) {
    if (auto adapter = ReadAdapter(entry->path())) adapters.push_back(std::move(*adapter));
  }
  // Sorting makes positions independent of the order the directory happens to list its entries in.
  std::sort(adapters.begin(), adapters.end(), [](const Adapter& a, const Adapter& b) {
    return a.index != b.index ? a.index < b.index : a.name < b.name;
  });
  return adapters;
}

}  // namespace

std::string AdapterAddressText(int index, const std::string& interfaces_folder) {
  if (index < 0) return {};
  const std::vector<Adapter> adapters = ListAdapters(interfaces_folder);
  // A negative or out-of-range index gives empty text, just as an adapter without a readable
  // address does.
  if (static_cast<size_t>(index) >= adapters.size()) return {};
  return adapters[static_cast<size_t>(index)].address_text;
}

std::string AdapterAddressText(int index) { return AdapterAddressText(index, "/sys/class/net"); }

}  // namespace corvane
