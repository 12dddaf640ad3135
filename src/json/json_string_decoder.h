#pragma once

#include <cstddef>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The position of the quote that closes a string whose content starts at `start`: the first
// quote not taken by a backslash, which always takes the byte after it. Nothing when unclosed.
std::optional<size_t> FindStringEnd(std::string_view text, size_t start);

// The raw bytes between the quotes, unescaped and decoded from UTF-8, into out as CESU-8
// (json_cesu8.h). Ill-formed UTF-8 gives the empty string. A "\u" escape without four
// hexadecimal digits raises EJsonParseError. `scratch` is reused between calls to spare
// allocations.
void DecodeJsonString(std::string_view raw, std::string& scratch, std::pmr::string& out);

}  // namespace corvane
