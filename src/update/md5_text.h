#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

// MD5 digests written as 32 lower-case hexadecimal digits, high half of each byte first.

// The text of sixteen zero bytes: what a file that cannot be opened or mapped gets.
inline constexpr std::string_view kZeroMd5Text = "00000000000000000000000000000000";

// Files are read through read-only views of at most this many bytes.
inline constexpr size_t kMd5ViewBytes = 0x400000;

// The digest text of bytes; empty when the digest engine fails.
std::string Md5Text(std::string_view bytes);

// The digest text of a file's whole content (a program path). kZeroMd5Text when the file cannot
// be opened or a view cannot be mapped; empty when the digest engine fails. An empty file gets
// the digest of empty input.
std::string FileMd5Text(std::string_view path);

}  // namespace corvane
