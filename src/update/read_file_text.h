#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The whole content of a file (a program path), read in pieces. None, with error_text
// set to the system's message, when it cannot be opened or read, or is larger than max_bytes.
std::optional<std::string> ReadFileText(std::string_view path, size_t max_bytes, std::string& error_text);

}  // namespace corvane
