/*
 * Reads and writes the accepted-version file, which holds the single line "version N" ended by CR
 * LF. A missing file means no version is recorded, and any other content means the file is
 * damaged.
 */
#include "update/accepted_version.h"

#include <charconv>
#include <optional>

#include "platform/fs.h"

namespace corvane {
namespace {

constexpr std::string_view kPrefix = "version ";
constexpr std::string_view kLineEnd = "\r\n";
constexpr size_t kMaxFileBytes = 64;

}  // namespace

AcceptedVersion LoadAcceptedVersion(std::string_view path) {
  if (!FileExists(path)) return {};
  const std::optional<std::string> text = ReadWholeFile(path, kMaxFileBytes);
  // The prefix ends in a blank and cannot overlap CR LF, so a text that passes both checks has at
  // least 10 bytes, and the substr length below cannot wrap.
  if (!text || !text->starts_with(kPrefix) || !text->ends_with(kLineEnd)) return {0, true};
  const std::string_view digits =
      std::string_view(*text).substr(kPrefix.size(), text->size() - kPrefix.size() - kLineEnd.size());
  int64_t version = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), version);
  // from_chars must use up every digit, so "version 12x\r\n" stops at x and counts as damaged;
  // "-3" parses but fails the check version < 1, and so does 0.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || version < 1) return {0, true};
  return {version, false};
}

bool StoreAcceptedVersion(std::string_view path, int64_t version) {
  // For version 42 the file becomes "version 42\r\n".
  return ReplaceFileContent(path, std::string(kPrefix) + std::to_string(version) + std::string(kLineEnd));
}

}  // namespace corvane
