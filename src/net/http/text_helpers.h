#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

// Small routines on 8-bit texts that the HTTP code builds on. None of them fails. Positions are
// 1-based byte positions, 0 meaning "not found". A "blank" is the byte 0x20 only.

// The text before / after the first occurrence of delimiter; the whole text when it does not
// occur (an empty delimiter never occurs).
std::string TextBefore(std::string_view text, std::string_view delimiter);
std::string TextAfter(std::string_view text, std::string_view delimiter);

// Returns the text before the first delimiter and leaves the text after it; without a delimiter
// the whole text is the token and nothing is left.
std::string TakeToken(std::string& text, std::string_view delimiter);
// TakeToken with blanks trimmed from both the token and what is left.
std::string TakeTrimmedToken(std::string& text, std::string_view delimiter);

std::string TrimSpacesLeft(std::string_view text);
std::string TrimSpacesRight(std::string_view text);
std::string TrimSpaces(std::string_view text);

// Every occurrence of find replaced, left to right without overlap, case-sensitive; the text is
// returned unchanged when it or find is empty.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement);

// The highest position p <= limit - length(sub) + 1 at which sub occurs; 0 when there is none or
// sub is empty.
std::ptrdiff_t LastPosBefore(std::string_view sub, std::string_view text, std::ptrdiff_t limit);
std::ptrdiff_t LastPos(std::string_view sub, std::string_view text);

// Cuts the text at its first byte that is one of delimiters: returns what stands before it and
// leaves what follows the whole run of delimiter bytes starting there. Without any delimiter the
// token is empty and the text stays as it is.
std::string CutAtAny(std::string& text, std::string_view delimiters);
// The mirror image: returns what follows the last delimiter byte and leaves what precedes the run
// of delimiter bytes ending there.
std::string CutAtLastAny(std::string& text, std::string_view delimiters);

}  // namespace corvane
