// The parts of file names and times that are the same on every system.
#include "platform/fs.h"

#include <atomic>
#include <charconv>

#include "platform/codepage.h"
#include "platform/process.h"

namespace corvane {
namespace {

constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull;  // 1970-01-01 in file-time units
constexpr std::string_view kReplacementMark = ".!~";

// At most 18 digits, so any accepted run stays below 2^63 and fits int64_t; empty text is refused.
bool AllDigits(std::string_view text) {
  if (text.empty() || text.size() > 18) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Position of the last folder separator, skipping the trail bytes of double-byte characters
// (a trail byte may have the value of "\").
size_t LastSeparator(std::string_view path) {
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(path[i]);
    // The scan must run forward from the start: only that tells whether a byte is a lead byte or
    // the trail of the one before it.
    if (i + 1 < path.size() && IsAnsiDoubleByte(byte, static_cast<unsigned char>(path[i + 1]))) {
      ++i;
    } else if (byte == '\\' || byte == '/') {
      last = i;
    }
  }
  return last;
}

}  // namespace

// The separator stays with the folder: "a\b.txt" gives "a\".
std::string FolderOf(std::string_view path) {
  const size_t last = LastSeparator(path);
  return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

// "a\b.txt" gives "b.txt"; a path ending in a separator gives "".
std::string FileNameOf(std::string_view path) {
  const size_t last = LastSeparator(path);
  return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

uint64_t FileTimeFromUnix(int64_t unix_seconds, uint32_t nanoseconds) {
  // Seconds are scaled to 100-ns units; nanoseconds below 100 are dropped, e.g. Unix second 1 with
  // 250 ns gives the epoch value plus 10,000,002.
  return kFileTimeUnixEpoch + static_cast<uint64_t>(unix_seconds * 10000000) + nanoseconds / 100;
}

std::string NewReplacementPath(std::string_view target) {
  // Shared by all threads; the atomic increment gives each call in this process its own number.
  static std::atomic<uint32_t> counter{0};
  return std::string(target) + std::string(kReplacementMark) + std::to_string(OwnProcessId()) + "." +
         std::to_string(counter++);
}

std::optional<int64_t> ReplacementWriter(std::string_view name, std::string_view target_name) {
  // name must be target_name with something after it; the target's own name is no replacement
  // file.
  if (name.size() <= target_name.size() || name.substr(0, target_name.size()) != target_name) return std::nullopt;
  std::string_view rest = name.substr(target_name.size());
  if (!rest.starts_with(kReplacementMark)) return std::nullopt;
  rest.remove_prefix(kReplacementMark.size());
  const size_t dot = rest.find('.');
  // Both the process id and the counter must be plain digit runs: "a.txt.!~12.3" gives 12, while
  // "a.txt.!~12" and "a.txt.!~12.x" give nothing.
  if (dot == std::string_view::npos || !AllDigits(rest.substr(0, dot)) || !AllDigits(rest.substr(dot + 1))) {
    return std::nullopt;
  }
  int64_t pid = 0;
  const std::string_view digits = rest.substr(0, dot);
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (parsed.ec != std::errc()) return std::nullopt;
  return pid;
}

}  // namespace corvane
