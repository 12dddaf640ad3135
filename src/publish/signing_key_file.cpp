/*
 * Reads and writes the operator's signing key as three text lines: a fixed header, the private key
 * in hexadecimal after "private ", and the public key text after "public ". SigningKeyFileText
 * builds that text and ParseSigningKeyFile takes it apart with NextLine. The parser decodes the
 * private half with PrivateKeyOf and the public half with ParsePublicKeyText, then makes a test
 * signature to check that the halves match. WriteNewSigningKey generates a pair and writes it
 * through WriteNewOwnerOnlyFile, while ReadSigningKey reads a bounded amount of text and hands it
 * to the parser. Each failure sets problem to a sentence and returns nothing.
 */
#include "publish/signing_key_file.h"

#include "base/hex_digits.h"
#include "platform/fs.h"
#include "platform/owner_only_file.h"
#include "manifest/tree_statement.h"
#include "manifest/update_key.h"

namespace corvane {
namespace {

constexpr std::string_view kHeader = "corvane signing key (ECDSA P-256): keep this file secret";
constexpr std::string_view kPrivateKey = "private ";
constexpr std::string_view kPublicKey = "public ";
// A key file is a few hundred bytes; this cap bounds what ReadSigningKey will read when the path
// names something else.
constexpr size_t kMaxKeyFileBytes = 4096;

// The next line of text without its end (LF or CR LF), text moving past it.
std::string_view NextLine(std::string_view& text) {
  // With no newline left, the whole rest is the line and text becomes empty, so a short file gives
  // empty lines that the prefix checks then refuse.
  const size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  // Dropping the CR lets a file saved with CR LF line ends parse the same as one with LF.
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

std::optional<P256PrivateKey> PrivateKeyOf(std::string_view digits) {
  P256PrivateKey key{};
  // Two digits per key byte; any other length, trailing spaces included, is refused before
  // decoding.
  if (digits.size() != 2 * key.size()) return std::nullopt;
  for (size_t i = 0; i < key.size(); ++i) {
    const int high = HexDigitValue(digits[2 * i]);
    const int low = HexDigitValue(digits[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The first digit is the high half: the digits '1' and 'f' give 1 << 4 | 15 = 31.
    key[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return key;
}

}  // namespace

std::string SigningKeyFileText(const P256KeyPair& key) {
  return std::string(kHeader) + "\n" + std::string(kPrivateKey) +
         HexText(key.private_key.data(), key.private_key.size()) + "\n" + std::string(kPublicKey) +
         PublicKeyText(key.public_key) + "\n";
}

std::optional<P256KeyPair> ParseSigningKeyFile(std::string_view text, std::string& problem) {
  const std::string_view header = NextLine(text);
  const std::string_view private_line = NextLine(text);
  const std::string_view public_line = NextLine(text);
  // The header must match exactly, while the other two lines are only checked by prefix here;
  // their digits are checked next.
  if (header != kHeader || !private_line.starts_with(kPrivateKey) || !public_line.starts_with(kPublicKey)) {
    problem = "is not a signing key file of corvane keygen";
    return std::nullopt;
  }
  const std::optional<P256PrivateKey> private_key = PrivateKeyOf(private_line.substr(kPrivateKey.size()));
  const std::optional<P256PublicKey> public_key = ParsePublicKeyText(public_line.substr(kPublicKey.size()));
  if (!private_key || !public_key) {
    problem = "holds a damaged key";
    return std::nullopt;
  }
  const P256KeyPair key{*private_key, *public_key};
  // Signing refuses halves of two keys: a damaged file is found here, not by the players.
  if (!SignP256Sha256(key, kHeader)) {
    problem = "holds a private and a public key that do not belong together";
    return std::nullopt;
  }
  return key;
}

std::optional<std::string> WriteNewSigningKey(std::string_view path, std::string& problem) {
  const std::optional<P256KeyPair> key = GenerateP256KeyPair();
  if (!key) {
    problem = "no key could be made";
    return std::nullopt;
  }
  bool exists = false;
  std::string error;
  // exists separates a refused existing path from any other write error, so the two get different
  // sentences.
  if (!WriteNewOwnerOnlyFile(path, SigningKeyFileText(*key), exists, error)) {
    problem = exists ? "exists already; a key is never overwritten" : "cannot be written: " + error;
    return std::nullopt;
  }
  // Only the public half goes back to the caller; the private half stays in the file.
  return PublicKeyText(key->public_key);
}

std::optional<P256KeyPair> ReadSigningKey(std::string_view path, std::string& problem) {
  const std::optional<std::string> text = ReadWholeFile(path, kMaxKeyFileBytes);
  if (!text) {
    problem = "cannot be read";
    return std::nullopt;
  }
  return ParseSigningKeyFile(*text, problem);
}

}  // namespace corvane
