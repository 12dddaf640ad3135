/*
 * Signs and verifies ECDSA over P-256 with SHA-256 through OpenSSL's EVP interface, with keys and
 * signatures kept as fixed byte arrays. A public key starts with 0x04, the uncompressed point
 * form. A private key is a big-endian scalar, and a signature is the 32-byte r followed by the
 * 32-byte s. Signing and verifying both start from ImportKey, which builds an EVP key from the
 * byte forms and checks it. OpenSSL's DER signatures are converted to and from the fixed 64 bytes.
 * The deleter types let unique_ptr free each OpenSSL object, and private scalars are wiped before
 * being freed.
 */
#include "platform/p256_signature.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>
#include <vector>

namespace corvane {
namespace {

// OpenSSL's name for the P-256 curve.
constexpr char kCurveName[] = "prime256v1";

struct FreeKey {
  void operator()(EVP_PKEY* owned) const { EVP_PKEY_free(owned); }
};
struct FreeKeyContext {
  void operator()(EVP_PKEY_CTX* owned) const { EVP_PKEY_CTX_free(owned); }
};
struct FreeDigestContext {
  void operator()(EVP_MD_CTX* owned) const { EVP_MD_CTX_free(owned); }
};
struct FreeBuilder {
  void operator()(OSSL_PARAM_BLD* owned) const { OSSL_PARAM_BLD_free(owned); }
};
struct FreeParams {
  void operator()(OSSL_PARAM* owned) const { OSSL_PARAM_free(owned); }
};
// BN_clear_free wipes the number's memory before freeing it; it is used for private scalars.
struct ClearNumber {
  void operator()(BIGNUM* owned) const { BN_clear_free(owned); }
};
struct FreeNumber {
  void operator()(BIGNUM* owned) const { BN_free(owned); }
};
struct FreeSignature {
  void operator()(ECDSA_SIG* owned) const { ECDSA_SIG_free(owned); }
};

using Key = std::unique_ptr<EVP_PKEY, FreeKey>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, FreeKeyContext>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, FreeDigestContext>;

// A key of the engine from the byte forms; a private scalar makes it a pair. The engine checks
// that the point lies on the curve, and for a pair that the scalar gives that point.
Key ImportKey(const P256PublicKey& public_key, const P256PrivateKey* private_key) {
  const std::unique_ptr<OSSL_PARAM_BLD, FreeBuilder> builder(OSSL_PARAM_BLD_new());
  if (!builder) return nullptr;
  std::unique_ptr<BIGNUM, ClearNumber> scalar;
  if (private_key != nullptr) {
    // BN_secure_new takes memory from OpenSSL's secure heap when that heap is set up.
    scalar.reset(BN_secure_new());
    // The private key bytes are read as a big-endian unsigned number.
    if (!scalar || BN_bin2bn(private_key->data(), static_cast<int>(private_key->size()), scalar.get()) == nullptr) {
      return nullptr;
    }
  }
  // A length of 0 makes OpenSSL take the string's own length.
  if (OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, kCurveName, 0) != 1 ||
      OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, public_key.data(),
                                       public_key.size()) != 1 ||
      (scalar && OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, scalar.get()) != 1)) {
    return nullptr;
  }
  const std::unique_ptr<OSSL_PARAM, FreeParams> params(OSSL_PARAM_BLD_to_param(builder.get()));
  const KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1) return nullptr;
  EVP_PKEY* made = nullptr;
  // selection tells fromdata whether the parameters make a key pair or only a public key.
  const int selection = private_key != nullptr ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY;
  if (EVP_PKEY_fromdata(context.get(), &made, selection, params.get()) != 1) return nullptr;
  Key key(made);
  const KeyContext check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!check) return nullptr;
  // For a pair, the check confirms that the scalar gives the stated point; for a public key alone,
  // it checks that the point is valid on the curve.
  const int checked = private_key != nullptr ? EVP_PKEY_pairwise_check(check.get()) : EVP_PKEY_public_check(check.get());
  return checked == 1 ? std::move(key) : nullptr;
}

bool Unsigned32(const BIGNUM* number, uint8_t* out) { return BN_bn2binpad(number, out, 32) == 32; }

}  // namespace

std::optional<P256KeyPair> GenerateP256KeyPair() {
  // "P-256" names the curve for key generation.
  const Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (!key) return std::nullopt;
  P256KeyPair pair;
  BIGNUM* scalar = nullptr;
  if (EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &scalar) != 1) return std::nullopt;
  const std::unique_ptr<BIGNUM, ClearNumber> owned_scalar(scalar);
  size_t length = 0;
  // The scalar is padded with leading zeros to 32 bytes, since it may have fewer significant
  // bytes. The encoded public key must fill the array exactly and start with 0x04.
  if (!Unsigned32(scalar, pair.private_key.data()) ||
      EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, pair.public_key.data(),
                                      pair.public_key.size(), &length) != 1 ||
      length != pair.public_key.size() || pair.public_key[0] != 0x04) {
    return std::nullopt;
  }
  return pair;
}

// Checking the first byte before the import keeps out compressed or hybrid encodings.
bool IsP256PublicKey(const P256PublicKey& key) { return key[0] == 0x04 && ImportKey(key, nullptr) != nullptr; }

std::optional<P256Signature> SignP256Sha256(const P256KeyPair& pair, std::string_view message) {
  const Key key = ImportKey(pair.public_key, &pair.private_key);
  const DigestContext context(EVP_MD_CTX_new());
  if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
    return std::nullopt;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
  size_t length = 0;
  // The first call, with no output buffer, gives the largest DER length. The second writes the
  // signature and sets its actual length.
  if (EVP_DigestSign(context.get(), nullptr, &length, bytes, message.size()) != 1) return std::nullopt;
  std::vector<unsigned char> der(length);
  if (EVP_DigestSign(context.get(), der.data(), &length, bytes, message.size()) != 1) return std::nullopt;
  const unsigned char* cursor = der.data();
  // The DER form is parsed to get r and s.
  const std::unique_ptr<ECDSA_SIG, FreeSignature> parts(d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(length)));
  if (!parts) return std::nullopt;
  P256Signature signature{};
  // Each part is padded to 32 bytes, so an r whose top byte is zero still takes the first 32
  // bytes.
  if (!Unsigned32(ECDSA_SIG_get0_r(parts.get()), signature.data()) ||
      !Unsigned32(ECDSA_SIG_get0_s(parts.get()), signature.data() + 32)) {
    return std::nullopt;
  }
  return signature;
}

bool VerifyP256Sha256(const P256PublicKey& public_key, std::string_view message, const P256Signature& signature) {
  // A key whose first byte is not 0x04 is refused before the import.
  if (public_key[0] != 0x04) return false;
  const Key key = ImportKey(public_key, nullptr);
  if (!key) return false;
  // r and s are each read as 32 big-endian bytes.
  std::unique_ptr<BIGNUM, FreeNumber> r(BN_bin2bn(signature.data(), 32, nullptr));
  std::unique_ptr<BIGNUM, FreeNumber> s(BN_bin2bn(signature.data() + 32, 32, nullptr));
  const std::unique_ptr<ECDSA_SIG, FreeSignature> parts(ECDSA_SIG_new());
  if (!r || !s || !parts || ECDSA_SIG_set0(parts.get(), r.get(), s.get()) != 1) return false;
  (void)r.release();  // owned by parts from here on
  (void)s.release();
  unsigned char* der = nullptr;
  // Given a null pointer, i2d_ECDSA_SIG allocates the DER buffer; owned_der frees it with
  // OPENSSL_free.
  const int der_length = i2d_ECDSA_SIG(parts.get(), &der);
  if (der_length <= 0) return false;
  const std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned_der(der, [](unsigned char* p) { OPENSSL_free(p); });
  const DigestContext context(EVP_MD_CTX_new());
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) return false;
  // Only a result of 1 counts as valid. A bad signature (0) and an error (negative) both give
  // false.
  return EVP_DigestVerify(context.get(), der, static_cast<size_t>(der_length),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace corvane
