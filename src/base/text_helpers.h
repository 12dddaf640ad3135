#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

// Small routines on 8-bit texts. None of them fails. A "blank" is
// the byte 0x20 only.

// Blanks taken from both ends.
std::string TrimSpaces(std::string_view text);

// Every occurrence of find replaced, left to right without overlap, case-sensitive; the text is
// returned unchanged when it or find is empty.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement);

// Cuts the text at its first byte that is one of delimiters: returns what stands before it and
// leaves what follows the whole run of delimiter bytes starting there. Without any delimiter the
// token is empty and the text stays as it is.
std::string CutAtAny(std::string& text, std::string_view delimiters);
// The mirror image: returns what follows the last delimiter byte and leaves what precedes the run
// of delimiter bytes ending there.
std::string CutAtLastAny(std::string& text, std::string_view delimiters);

}  // namespace corvane
