// SHA-256 and ECDSA P-256 on the system's engine: published vectors, so that another engine
// behind the same header gives the same bytes, and the ways a signature must fail.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/hex_digits.h"
#include "platform/p256_signature.h"
#include "platform/sha256_digest.h"

namespace corvane {
namespace {

template <size_t N>
std::array<uint8_t, N> Bytes(std::string_view hex) {
  std::array<uint8_t, N> bytes{};
  EXPECT_EQ(hex.size(), 2 * N);
  for (size_t i = 0; i < N && 2 * i + 1 < hex.size(); ++i) {
    bytes[i] = static_cast<uint8_t>(HexDigitValue(hex[2 * i]) << 4 | HexDigitValue(hex[2 * i + 1]));
  }
  return bytes;
}

// The P-256 key of RFC 6979, appendix A.2.5, and its signature of "sample" with SHA-256.
const P256KeyPair kRfcKey = {
    Bytes<32>("c9afa9d845ba75166b5c215767b1d6934e50c3db36e89b127b8a622b120f6721"),
    Bytes<65>("0460fed4ba255a9d31c961eb74c6356d68c049b8923b61fa6ce669622e60f29fb6"
              "7903fe1008b8bc99a41ae9e95628bc64f2f1b20c2d7e9f5177a3c294d4462299")};
const P256Signature kRfcSampleSignature =
    Bytes<64>("efd48b2aacb6a8fd1140dd9cd45e81d69d2c877b56aaf991c34d0ea84eaf3716"
              "f7cb1c942d657c41d436c7a1b6e29f65f3e900dbb9aff4064dc4ab2f843acda8");

TEST(Sha256Digest, GivesThePublishedDigestsWholeAndInPieces) {
  EXPECT_EQ(Sha256Of("abc"), Bytes<32>("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  EXPECT_EQ(Sha256Of(""), Bytes<32>("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
  const std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  Sha256Digest pieces;
  pieces.Update(text.data(), 10);
  pieces.Update(text.data() + 10, text.size() - 10);
  EXPECT_EQ(pieces.Finish(), Bytes<32>("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"));
}

TEST(P256Signature, VerifiesThePublishedSignatureInRThenSForm) {
  EXPECT_TRUE(IsP256PublicKey(kRfcKey.public_key));
  EXPECT_TRUE(VerifyP256Sha256(kRfcKey.public_key, "sample", kRfcSampleSignature));
  EXPECT_FALSE(VerifyP256Sha256(kRfcKey.public_key, "samplf", kRfcSampleSignature));
}

TEST(P256Signature, SignsWhatOnlyItsOwnKeyVerifies) {
  const std::optional<P256KeyPair> pair = GenerateP256KeyPair();
  const std::optional<P256KeyPair> other = GenerateP256KeyPair();
  ASSERT_TRUE(pair && other);
  EXPECT_NE(pair->public_key, other->public_key);
  EXPECT_TRUE(IsP256PublicKey(pair->public_key));
  const std::string message = "version 7\n";
  const std::optional<P256Signature> signature = SignP256Sha256(*pair, message);
  ASSERT_TRUE(signature);
  EXPECT_TRUE(VerifyP256Sha256(pair->public_key, message, *signature));
  EXPECT_FALSE(VerifyP256Sha256(other->public_key, message, *signature)) << "another key";
  EXPECT_FALSE(VerifyP256Sha256(pair->public_key, "version 8\n", *signature)) << "other bytes";
  EXPECT_TRUE(SignP256Sha256(kRfcKey, message).has_value());
}

TEST(P256Signature, RefusesDamagedSignaturesAndKeys) {
  struct Case {
    std::string name;
    P256PublicKey key;
    P256Signature signature;
  };
  P256Signature flipped = kRfcSampleSignature;
  flipped[40] ^= 0x01;
  P256Signature swapped{};
  std::copy(kRfcSampleSignature.begin() + 32, kRfcSampleSignature.end(), swapped.begin());
  std::copy(kRfcSampleSignature.begin(), kRfcSampleSignature.begin() + 32, swapped.begin() + 32);
  P256Signature zero_r = kRfcSampleSignature;
  std::fill(zero_r.begin(), zero_r.begin() + 32, 0);
  P256PublicKey off_curve = kRfcKey.public_key;
  off_curve[64] ^= 0x01;
  P256PublicKey compressed_marker = kRfcKey.public_key;
  compressed_marker[0] = 0x02;
  const Case cases[] = {
      {"a bit of s flipped", kRfcKey.public_key, flipped},
      {"r and s swapped", kRfcKey.public_key, swapped},
      {"r zero", kRfcKey.public_key, zero_r},
      {"all zero", kRfcKey.public_key, P256Signature{}},
      {"a point off the curve", off_curve, kRfcSampleSignature},
      {"not an uncompressed point", compressed_marker, kRfcSampleSignature},
      {"no key at all", P256PublicKey{}, kRfcSampleSignature},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(VerifyP256Sha256(c.key, "sample", c.signature));
  }
  EXPECT_FALSE(IsP256PublicKey(off_curve));
  EXPECT_FALSE(IsP256PublicKey(P256PublicKey{}));
}

TEST(P256Signature, RefusesToSignWithHalvesOfTwoKeys) {
  const std::optional<P256KeyPair> pair = GenerateP256KeyPair();
  ASSERT_TRUE(pair);
  const P256KeyPair mixed = {pair->private_key, kRfcKey.public_key};
  EXPECT_FALSE(SignP256Sha256(mixed, "x").has_value());
}

}  // namespace
}  // namespace corvane
