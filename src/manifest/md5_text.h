#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace corvane {

// MD5 digests written as 32 lower-case hexadecimal digits, high half of each byte first.

// The text of sixteen zero bytes: what a file that cannot be opened or read gets.
inline constexpr std::string_view kZeroMd5Text = "00000000000000000000000000000000";

// Files are read in pieces of this many bytes, small enough to stay in the processor's cache
// between the copy and the digest. They are read rather than mapped: a mapped file that another
// program shortens meanwhile would end the process.
inline constexpr size_t kMd5ReadBytes = 0x10000;

// The digest text of bytes; empty when the digest engine fails.
std::string Md5Text(std::string_view bytes);

// The digest text of a file's whole content (a program path). kZeroMd5Text when the file cannot
// be opened or read; empty when the digest engine fails. A file that shrinks meanwhile gets the
// digest of what was read. An empty file gets the digest of empty input.
// stopped, when given, is asked before each piece: a digest it ends is empty and matches nothing,
// so that a stop need not wait for a large file's end.
std::string FileMd5Text(std::string_view path, const std::function<bool()>& stopped = {});

}  // namespace corvane
