/*
 * Reads the environment to decide whether missing test peers fail tests, and whether a program is
 * runnable from PATH.
 */
#include "support/required_peer.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace corvane::test {

bool PeersRequired() {
  const char* value = std::getenv("CORVANE_REQUIRE_PEERS");
  // Only the exact value 1 counts; any other value, or none, means skipping.
  return value != nullptr && std::string_view(value) == "1";
}

bool ProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest(path);
  while (!rest.empty()) {
    const size_t end = rest.find(':');
    const std::string_view folder = rest.substr(0, end);
    // An empty PATH entry stands for the current folder.
    const std::string candidate = (folder.empty() ? std::string(".") : std::string(folder)) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace corvane::test
