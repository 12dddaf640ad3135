#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// The file name a download takes from its URL: the text after the last "/" or "\", without a
// query; for a name like "a&b?x.pak" the query itself.
std::string FileNameFromUrl(std::string_view url);

// False for names that cannot stand for a file beside others in a folder: "", "." and "..".
bool IsUsableFileName(std::string_view name);

// Inflates the compressed stream in source (zlib window bits: 47 zlib or gzip wrapper, -15 raw
// deflate) into target, created or emptied. False with error_text when source cannot be read,
// target cannot be written or the stream is damaged or cut short.
bool InflateFileInto(const std::string& source, const std::string& target, int window_bits, std::string& error_text);

// Replaces target by source: an existing target is deleted (also when read-only), then source is
// renamed, tried up to attempts times with pause_ms between the tries.
bool MoveFileIntoPlace(const std::string& source, const std::string& target, int attempts, uint32_t pause_ms);

// Sets the file's last-write time to an HTTP date ("Last-Modified"); false when the text holds no
// date or the time cannot be set.
bool StampFileWithHttpDate(const std::string& path, std::string_view http_date);

}  // namespace corvane
