#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Writes content to a new file at path (a program path) that only its owner may read or write.
// Refused, leaving everything as it was, when anything already has that name (exists is then
// set). On failure error_text holds the system's words; a file begun is removed again.
bool WriteNewOwnerOnlyFile(std::string_view path, std::string_view content, bool& exists, std::string& error_text);

}  // namespace corvane
