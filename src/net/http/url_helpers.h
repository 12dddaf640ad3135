#pragma once

#include <string>
#include <string_view>

namespace corvane {

// The text (code page 936) as UTF-8 with every byte outside "A"-"Z", "a"-"z", "0"-"9" and
// "-./_&=?" written as "%XX" (upper-case hex). A blank becomes "+" when space_as_plus is set,
// else "%20". An already encoded text is encoded again.
std::string PercentEncode(std::string_view text, bool space_as_plus);

// Standard Base64 with "=" padding.
std::string Base64Text(std::string_view text);

}  // namespace corvane
