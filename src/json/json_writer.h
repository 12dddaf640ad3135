#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Appends text (UTF-8) as a quoted JSON string: quote, backslash and control characters escaped,
// everything else written as it is, so that the document stays UTF-8. False, with nothing
// appended, when text is not well-formed UTF-8.
bool AppendJsonString(std::string& out, std::string_view text);

}  // namespace corvane
