/*
 * Produces MD5 digest text from memory or from a file that is read piece by piece. Both paths feed
 * one Md5Digest and finish through DigestText.
 */
#include "manifest/md5_text.h"

#include <memory>

#include "base/hex_digits.h"
#include "platform/file_io.h"
#include "platform/md5_digest.h"

namespace corvane {
namespace {

std::string DigestText(Md5Digest& digest) {
  const std::optional<std::array<uint8_t, 16>> bytes = digest.Finish();
  // When Finish yields nothing, the result is the empty text, which is distinct from kZeroMd5Text.
  if (!bytes) return {};
  std::string text;
  text.reserve(32);
  // Each of the 16 bytes becomes two hexadecimal digits, filling the 32 reserved characters.
  for (const uint8_t byte : *bytes) AppendHexByte(text, byte, kLowerHexDigits);
  return text;
}

}  // namespace

std::string Md5Text(std::string_view bytes) {
  Md5Digest digest;
  digest.Update(bytes.data(), bytes.size());
  return DigestText(digest);
}

std::string FileMd5Text(std::string_view path, const std::function<bool()>& stopped) {
  SequentialFile file;
  if (!file.Open(path)) return std::string(kZeroMd5Text);
  // One uninitialised buffer is allocated per file and reused for every read.
  const std::unique_ptr<unsigned char[]> piece = std::make_unique_for_overwrite<unsigned char[]>(kMd5ReadBytes);
  Md5Digest digest;
  for (;;) {
    // A stop ends the loop with empty text, so the partial digest can never be taken for a real
    // one.
    if (stopped && stopped()) return {};
    const int64_t count = file.Read(piece.get(), kMd5ReadBytes);
    if (count < 0) return std::string(kZeroMd5Text);
    // A read of zero bytes means the end of the file; an empty file reaches this line at once and
    // gets the digest of no input.
    if (count == 0) return DigestText(digest);
    digest.Update(piece.get(), static_cast<size_t>(count));
  }
}

}  // namespace corvane
