#pragma once

#include <string>

namespace corvane::tool {

// Text from elsewhere made safe for one terminal line: control bytes become "\xNN", and a
// backslash before "x", another backslash or a control byte "\\" (so that every escape reads
// back one way), so it can neither steer the terminal nor break a line-per-record listing.
std::string PrintableText(const std::string& utf8);

}  // namespace corvane::tool
