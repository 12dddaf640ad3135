/*
 * Signs and verifies ECDSA P-256 signatures over SHA-256 digests, and makes new key pairs, through
 * the system's CNG provider. In the program a public key is 65 bytes (0x04, X, Y) and a private
 * key is a 32-byte scalar. ImportKey turns these into a CNG key blob for each call, and
 * GenerateP256KeyPair reads a fresh pair back out of an exported blob. One algorithm handle,
 * opened on first use, serves the whole process, while each key handle lives for a single call.
 * Blobs that held the scalar are zeroed before they are freed.
 */
#include "platform/p256_signature.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/p256_point.h"
#include "platform/sha256_digest.h"

namespace corvane {
namespace {

// Size of X, Y and the scalar in every blob, so an exported private blob is the header plus 3 × 32
// = 96 bytes.
constexpr ULONG kCoordinateBytes = 32;

BCRYPT_ALG_HANDLE Algorithm() {
  // Opened once, under the language's thread-safe rule for function statics, and never closed. A
  // failed open stays null for the whole run, and every caller checks for that.
  static const BCRYPT_ALG_HANDLE algorithm = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    return BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&opened, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0)) ? opened
                                                                                                           : nullptr;
  }();
  return algorithm;
}

struct DestroyKey {
  void operator()(BCRYPT_KEY_HANDLE owned) const { ::BCryptDestroyKey(owned); }
};
using Key = std::unique_ptr<void, DestroyKey>;

// CNG's key blob: a header, X, Y and, for a pair, the secret scalar, each big-endian.
std::vector<unsigned char> KeyBlob(const P256PublicKey& public_key, const P256PrivateKey* private_key) {
  BCRYPT_ECCKEY_BLOB header{};
  header.dwMagic = private_key != nullptr ? BCRYPT_ECDSA_PRIVATE_P256_MAGIC : BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
  header.cbKey = kCoordinateBytes;
  std::vector<unsigned char> blob(reinterpret_cast<const unsigned char*>(&header),
                                  reinterpret_cast<const unsigned char*>(&header) + sizeof header);
  // Skips the key's first byte, the 0x04 marker, so only the 64 coordinate bytes follow the
  // header.
  blob.insert(blob.end(), public_key.begin() + 1, public_key.end());
  if (private_key != nullptr) blob.insert(blob.end(), private_key->begin(), private_key->end());
  return blob;
}

Key ImportKey(const P256PublicKey& public_key, const P256PrivateKey* private_key) {
  // Not every engine checks the point itself (Wine's does not).
  if (!IsP256CurvePoint(public_key) || Algorithm() == nullptr) return nullptr;
  std::vector<unsigned char> blob = KeyBlob(public_key, private_key);
  const LPCWSTR type = private_key != nullptr ? BCRYPT_ECCPRIVATE_BLOB : BCRYPT_ECCPUBLIC_BLOB;
  BCRYPT_KEY_HANDLE made = nullptr;
  const NTSTATUS status =
      ::BCryptImportKeyPair(Algorithm(), nullptr, type, &made, blob.data(), static_cast<ULONG>(blob.size()), 0);
  // The blob may hold the secret scalar, so it is wiped whether or not the import worked.
  std::fill(blob.begin(), blob.end(), 0);
  return BCRYPT_SUCCESS(status) ? Key(made) : nullptr;
}

std::optional<P256Signature> SignDigest(const Key& key, Sha256Bytes digest) {
  P256Signature signature{};
  ULONG length = 0;
  // The signature must fill the array exactly; any other length counts as failure.
  if (!BCRYPT_SUCCESS(::BCryptSignHash(key.get(), nullptr, digest.data(), static_cast<ULONG>(digest.size()),
                                       signature.data(), static_cast<ULONG>(signature.size()), &length, 0)) ||
      length != signature.size()) {
    return std::nullopt;
  }
  return signature;
}

bool VerifyDigest(const Key& key, Sha256Bytes digest, P256Signature signature) {
  return BCRYPT_SUCCESS(::BCryptVerifySignature(key.get(), nullptr, digest.data(), static_cast<ULONG>(digest.size()),
                                                signature.data(), static_cast<ULONG>(signature.size()), 0));
}

}  // namespace

std::optional<P256KeyPair> GenerateP256KeyPair() {
  BCRYPT_KEY_HANDLE made = nullptr;
  if (Algorithm() == nullptr || !BCRYPT_SUCCESS(::BCryptGenerateKeyPair(Algorithm(), &made, 256, 0))) {
    return std::nullopt;
  }
  const Key key(made);
  // A generated key cannot be exported until it is finalized.
  if (!BCRYPT_SUCCESS(::BCryptFinalizeKeyPair(key.get(), 0))) return std::nullopt;
  std::vector<unsigned char> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 3 * kCoordinateBytes);
  ULONG length = 0;
  const NTSTATUS status = ::BCryptExportKey(key.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, blob.data(),
                                            static_cast<ULONG>(blob.size()), &length, 0);
  BCRYPT_ECCKEY_BLOB header{};
  std::copy(blob.begin(), blob.begin() + sizeof header, reinterpret_cast<unsigned char*>(&header));
  std::optional<P256KeyPair> pair;
  // The exported blob must be exactly the header plus three coordinates and must declare 32-byte
  // coordinates. Otherwise no pair is returned, though the buffer is still wiped.
  if (BCRYPT_SUCCESS(status) && length == blob.size() && header.cbKey == kCoordinateBytes) {
    pair.emplace();
    const auto coordinates = blob.begin() + sizeof header;
    // Rebuilds the form KeyBlob expects: the marker byte, then X and Y copied straight from the
    // blob.
    pair->public_key[0] = 0x04;
    std::copy(coordinates, coordinates + 2 * kCoordinateBytes, pair->public_key.begin() + 1);
    std::copy(coordinates + 2 * kCoordinateBytes, blob.end(), pair->private_key.begin());
  }
  std::fill(blob.begin(), blob.end(), 0);
  return pair;
}

// A key is accepted only if it lies on the curve and CNG will import it as a public blob.
bool IsP256PublicKey(const P256PublicKey& key) { return static_cast<bool>(ImportKey(key, nullptr)); }

std::optional<P256Signature> SignP256Sha256(const P256KeyPair& pair, std::string_view message) {
  const std::optional<Sha256Bytes> digest = Sha256Of(message);
  const Key key = ImportKey(pair.public_key, &pair.private_key);
  // The public half is imported on its own so the new signature can be checked against it below.
  const Key public_key = ImportKey(pair.public_key, nullptr);
  if (!digest || !key || !public_key) return std::nullopt;
  const std::optional<P256Signature> signature = SignDigest(key, *digest);
  // The engine signs with the scalar alone; a signature its own public half cannot verify shows
  // halves of two different keys.
  if (!signature || !VerifyDigest(public_key, *digest, *signature)) return std::nullopt;
  return signature;
}

bool VerifyP256Sha256(const P256PublicKey& public_key, std::string_view message, const P256Signature& signature) {
  const std::optional<Sha256Bytes> digest = Sha256Of(message);
  const Key key = ImportKey(public_key, nullptr);
  // A message that cannot be hashed, or a key that cannot be imported, verifies as false, just
  // like a wrong signature.
  return digest && key && VerifyDigest(key, *digest, signature);
}

}  // namespace corvane
