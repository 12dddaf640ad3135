#pragma once

#include <string>
#include <string_view>

namespace corvane::test {

// data compressed with zlib in the three wrappings an HTTP body may carry.
std::string GzipBytes(std::string_view data);
std::string ZlibBytes(std::string_view data);
std::string RawDeflateBytes(std::string_view data);

}  // namespace corvane::test
