/*
 * Byte-wise trimming, replacing and cutting of 8-bit texts, with no locale or case handling; the
 * two cutters change the text in place and return the piece they cut off.
 */
#include "base/text_helpers.h"

#include <algorithm>

namespace corvane {
namespace {

constexpr char kBlank = ' ';

}  // namespace

std::string TrimSpaces(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kBlank);
  return std::string(text.substr(first, last - first + 1));
}

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement) {
  if (text.empty() || find.empty()) return std::string(text);
  std::string result;
  size_t from = 0;
  // The search resumes after each replaced match, so "aaa" with find "aa" gives one replacement
  // followed by the leftover "a".
  for (size_t at = text.find(find); at != std::string_view::npos; at = text.find(find, from)) {
    result.append(text.substr(from, at - from));
    result.append(replacement);
    from = at + find.size();
  }
  result.append(text.substr(from));
  return result;
}

std::string CutAtAny(std::string& text, std::string_view delimiters) {
  const size_t first = text.find_first_of(delimiters);
  if (first == std::string::npos) return {};
  std::string token = text.substr(0, first);
  const size_t after_run = text.find_first_not_of(delimiters, first);
  // "a,,b" cut at "," returns "a" and leaves "b"; "a,," leaves an empty text.
  text.erase(0, after_run);  // npos erases everything
  return token;
}

std::string CutAtLastAny(std::string& text, std::string_view delimiters) {
  const size_t last = text.find_last_of(delimiters);
  if (last == std::string::npos) return {};
  std::string token = text.substr(last + 1);
  const size_t before_run = text.find_last_not_of(delimiters, last);
  // "a,,b" returns "b" and leaves "a"; when only delimiters precede the last one, the text becomes
  // empty.
  text.resize(before_run == std::string::npos ? 0 : before_run + 1);
  return token;
}

}  // namespace corvane
