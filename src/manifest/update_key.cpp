/*
 * Converts the operator's P-256 public key to and from its "p256:"-prefixed hexadecimal text form.
 */
#include "manifest/update_key.h"

#include "base/hex_digits.h"
#include "platform/ini_document.h"
#include "manifest/tree_statement.h"

namespace corvane {

std::string PublicKeyText(const P256PublicKey& key) {
  return std::string(kPublicKeyPrefix) + HexText(key.data(), key.size());
}

std::optional<P256PublicKey> ParsePublicKeyText(std::string_view text) {
  const std::string_view view = TrimBlanks(text);
  if (!view.starts_with(kPublicKeyPrefix)) return std::nullopt;
  const std::string_view digits = view.substr(kPublicKeyPrefix.size());
  P256PublicKey key{};
  // The key's size fixes the digit count: two per byte, with no prefix or separators.
  if (digits.size() != 2 * key.size()) return std::nullopt;
  for (size_t i = 0; i < key.size(); ++i) {
    const int high = HexDigitValue(digits[2 * i]);
    const int low = HexDigitValue(digits[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    key[i] = static_cast<uint8_t>(high << 4 | low);
  }
  // Well-formed hex alone is not enough; a point off the curve is refused.
  if (!IsP256PublicKey(key)) return std::nullopt;
  return key;
}

}  // namespace corvane
