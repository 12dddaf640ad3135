/*
 * Implements the 8-bit text routines declared with it: splitting at a delimiter, trimming blanks,
 * replacing and searching backwards. Every splitter locates its delimiter through FindDelimiter,
 * so an empty delimiter counts as absent and the whole text becomes the result. LastPosBefore and
 * LastPos turn the 0-based indexes of std::string_view into 1-based positions, with 0 for none.
 */
#include "net/http/text_helpers.h"

#include <algorithm>

namespace corvane {
namespace {

constexpr char kBlank = ' ';

// Without this, find("") would match at index 0, giving TakeToken an empty token that consumes
// nothing, so a loop over it would never advance.
size_t FindDelimiter(std::string_view text, std::string_view delimiter) {
  if (delimiter.empty()) return std::string_view::npos;
  return text.find(delimiter);
}

}  // namespace

std::string TextBefore(std::string_view text, std::string_view delimiter) {
  return std::string(text.substr(0, FindDelimiter(text, delimiter)));
}

std::string TextAfter(std::string_view text, std::string_view delimiter) {
  const size_t at = FindDelimiter(text, delimiter);
  if (at == std::string_view::npos) return std::string(text);
  return std::string(text.substr(at + delimiter.size()));
}

std::string TakeToken(std::string& text, std::string_view delimiter) {
  const size_t at = FindDelimiter(text, delimiter);
  // substr with npos takes everything, so a missing delimiter makes the whole text the token.
  std::string token = text.substr(0, at);
  if (at == std::string::npos) {
    text.clear();
  } else {
    text.erase(0, at + delimiter.size());
  }
  return token;
}

std::string TakeTrimmedToken(std::string& text, std::string_view delimiter) {
  const std::string token = TrimSpaces(TakeToken(text, delimiter));
  // For "a , b " at "," the token "a " and the rest " b " are both trimmed, giving "a" and leaving
  // "b".
  text = TrimSpaces(text);
  return token;
}

std::string TrimSpacesLeft(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first));
}

std::string TrimSpacesRight(std::string_view text) {
  const size_t last = text.find_last_not_of(kBlank);
  if (last == std::string_view::npos) return {};
  return std::string(text.substr(0, last + 1));
}

std::string TrimSpaces(std::string_view text) { return TrimSpacesLeft(TrimSpacesRight(text)); }

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement) {
  if (text.empty() || find.empty()) return std::string(text);
  std::string result;
  size_t from = 0;
  // The next search starts after the previous match, so matches never overlap: "aaa" with "aa"
  // replaced by "b" gives "ba".
  for (size_t at = text.find(find); at != std::string_view::npos; at = text.find(find, from)) {
    result.append(text.substr(from, at - from));
    result.append(replacement);
    from = at + find.size();
  }
  result.append(text.substr(from));
  return result;
}

std::ptrdiff_t LastPosBefore(std::string_view sub, std::string_view text, std::ptrdiff_t limit) {
  if (sub.empty() || sub.size() > text.size()) return 0;
  // Beyond the end of the text nothing can occur, so a larger limit changes nothing.
  limit = std::min(limit, static_cast<std::ptrdiff_t>(text.size()));
  // candidate is the last 1-based start at which sub still ends by limit. Example: "abcab" with
  // sub "ab" and limit 5 gives 4, rfind from index 3 finds 3, and 4 is returned.
  const std::ptrdiff_t candidate = limit - static_cast<std::ptrdiff_t>(sub.size()) + 1;
  // Zero or less means sub is longer than the first limit bytes.
  if (candidate <= 0) return 0;
  const size_t at = text.rfind(sub, static_cast<size_t>(candidate - 1));
  return at == std::string_view::npos ? 0 : static_cast<std::ptrdiff_t>(at) + 1;
}

std::ptrdiff_t LastPos(std::string_view sub, std::string_view text) {
  return LastPosBefore(sub, text, static_cast<std::ptrdiff_t>(text.size()));
}

std::string CutAtAny(std::string& text, std::string_view delimiters) {
  const size_t first = text.find_first_of(delimiters);
  if (first == std::string::npos) return {};
  std::string token = text.substr(0, first);
  // For "a,,b" at "," the token is "a", and the whole run ",," goes with it, leaving "b".
  const size_t after_run = text.find_first_not_of(delimiters, first);
  text.erase(0, after_run);  // npos erases everything
  return token;
}

std::string CutAtLastAny(std::string& text, std::string_view delimiters) {
  const size_t last = text.find_last_of(delimiters);
  if (last == std::string::npos) return {};
  std::string token = text.substr(last + 1);
  const size_t before_run = text.find_last_not_of(delimiters, last);
  // For "a//b" at "/" the token is "b" and "a" is left. When only delimiters precede the cut,
  // nothing is left.
  text.resize(before_run == std::string::npos ? 0 : before_run + 1);
  return token;
}

}  // namespace corvane
