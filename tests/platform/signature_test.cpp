// SHA-256 and ECDSA P-256 on the system's engine: published vectors, keys and signatures made by
// the other system's engine (libcrypto on Linux, CNG on Windows), so that a key or a signature
// made on one system works on the other, and the ways a signature must fail.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/hex_digits.h"
#include "platform/p256_point.h"
#include "platform/p256_signature.h"
#include "platform/sha256_digest.h"

namespace corvane {
namespace {

// Turns a hex string into N bytes. A string of the wrong length fails the current test, and the
// loop stops at the string's end, leaving the missing bytes zero.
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
// A signature is 64 bytes, r in the first 32 and s in the last 32, which the damaged-signature
// cases below rely on.
const P256Signature kRfcSampleSignature =
    Bytes<64>("efd48b2aacb6a8fd1140dd9cd45e81d69d2c877b56aaf991c34d0ea84eaf3716"
              "f7cb1c942d657c41d436c7a1b6e29f65f3e900dbb9aff4064dc4ab2f843acda8");

// A key pair each engine generated, and a signature of kMessage with kRfcKey each engine made
// (with a random nonce, unlike RFC 6979's).
const P256KeyPair kLibcryptoKey = {
    Bytes<32>("f271d21540e4d12d7490df2cc4c6d64623668871b56a62848110bc86b9b62467"),
    Bytes<65>("042a53e4bab1dc5224633969cb173adc1c822e3580c4ebf616e9da463a9e73bad4"
              "781dacb1ff4c57ef6b2c284f17c663629d050e53c55d3bb1158937f02db8adff")};
// A key pair holds the 32-byte private key and the 65-byte public point: a 0x04 marker, then x and
// y.
const P256KeyPair kCngKey = {
    Bytes<32>("b0a69824db30d68876f6cc014658e86eb713f01f502504d5dac61f75621b5b85"),
    Bytes<65>("048a33621b605177f6821c7804b455ce6ea3eb82d3d7515ca9eeb5e5bbc5a2040c"
              "007abc07d8358dd97a587d2d5539ca6b40e9afb05caa8c4972e9405160fe7b7e")};
// Both engines' signatures are over this message. Their nonces were random, so they can only be
// verified, never reproduced byte for byte.
constexpr std::string_view kMessage = "a statement signed by one engine\n";
const P256Signature kLibcryptoSignature =
    Bytes<64>("e5d3d954e031896bb84bcd576794c156ccc4cd2176d21f9992e7fda7618cda22"
              "12ca0a674244dc8bb0e5e3623673e41577ddbadf0336ba711dd75f0287c83150");
const P256Signature kCngSignature =
    Bytes<64>("83799b507ed367d9bb052aa605f50db291655512e0d3f0cc7ef8a06046a793f5"
              "4be9d47322e18da76870cd74218bda2f12e783531c5f2d870cbc0d137405c0d9");

// Feeding the text through Update in two pieces, of 10 bytes and the rest, must give the same
// digest as hashing it whole, so Finish depends only on the bytes and not on how they were split.
TEST(Sha256Digest, GivesThePublishedDigestsWholeAndInPieces) {
  EXPECT_EQ(Sha256Of("abc"), Bytes<32>("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  EXPECT_EQ(Sha256Of(""), Bytes<32>("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
  const std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  Sha256Digest pieces;
  pieces.Update(text.data(), 10);
  pieces.Update(text.data() + 10, text.size() - 10);
  EXPECT_EQ(pieces.Finish(), Bytes<32>("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"));
}

// Changing one letter of the message must make the same key and signature fail.
TEST(P256Signature, VerifiesThePublishedSignatureInRThenSForm) {
  EXPECT_TRUE(IsP256PublicKey(kRfcKey.public_key));
  EXPECT_TRUE(VerifyP256Sha256(kRfcKey.public_key, "sample", kRfcSampleSignature));
  EXPECT_FALSE(VerifyP256Sha256(kRfcKey.public_key, "samplf", kRfcSampleSignature));
}

// Signatures from both engines verify here, and keys from both engines can sign and verify. The
// last check pairs one engine's private key with the other's public key, which SignP256Sha256 must
// refuse.
TEST(P256Signature, TakesTheKeysAndSignaturesOfEitherEngine) {
  for (const P256Signature& signature : {kLibcryptoSignature, kCngSignature}) {
    EXPECT_TRUE(VerifyP256Sha256(kRfcKey.public_key, kMessage, signature));
    EXPECT_FALSE(VerifyP256Sha256(kRfcKey.public_key, "another statement\n", signature));
  }
  for (const P256KeyPair& pair : {kLibcryptoKey, kCngKey}) {
    EXPECT_TRUE(IsP256PublicKey(pair.public_key));
    const std::optional<P256Signature> signature = SignP256Sha256(pair, kMessage);
    ASSERT_TRUE(signature) << "the halves of a pair the other engine made belong together";
    EXPECT_TRUE(VerifyP256Sha256(pair.public_key, kMessage, *signature));
  }
  EXPECT_FALSE(SignP256Sha256({kLibcryptoKey.private_key, kCngKey.public_key}, kMessage).has_value());
}

// Two fresh pairs must differ, and a signature verifies only with the key and the bytes it was
// made for.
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
  // flipped changes one bit of s, since byte 40 lies in the second half. swapped puts s before r,
  // zero_r clears r, off_curve flips the lowest bit of y, and compressed_marker replaces the 0x04
  // marker with 0x02.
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
  // IsP256PublicKey must reject these keys on its own, not only through a failed verify.
  EXPECT_FALSE(IsP256PublicKey(off_curve));
  EXPECT_FALSE(IsP256PublicKey(P256PublicKey{}));
}

// The curve check that stands in for engines that take any point.
TEST(P256Point, TakesPointsOfTheCurveOnly) {
  const P256PublicKey generator = Bytes<65>("046b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296"
                                            "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5");
  // x = 5 is a point; the same point with x written as 5 + p (still below 2^256) is not a key.
  const P256PublicKey small_x = Bytes<65>("040000000000000000000000000000000000000000000000000000000000000005"
                                          "459243b9aa581806fe913bce99817ade11ca503c64d9a3c533415c083248fbcc");
  // Encoding x as 5 plus the field prime still fits in 32 bytes. A check that reduced coordinates
  // modulo p would accept it, so a point is accepted only when each coordinate is written below p.
  const P256PublicKey x_plus_prime = Bytes<65>("04ffffffff00000001000000000000000000000001000000000000000000000004"
                                               "459243b9aa581806fe913bce99817ade11ca503c64d9a3c533415c083248fbcc");
  P256PublicKey other_y = kRfcKey.public_key;
  other_y[64] ^= 0x01;
  P256PublicKey compressed_marker = kRfcKey.public_key;
  // This test uses the marker 0x03, while the previous one used 0x02, so both compressed markers
  // are refused.
  compressed_marker[0] = 0x03;
  const struct {
    const char* name;
    P256PublicKey key;
    bool on_curve;
  } cases[] = {
      {"the generator", generator, true},
      {"the RFC 6979 key", kRfcKey.public_key, true},
      {"a key libcrypto made", kLibcryptoKey.public_key, true},
      {"a key CNG made", kCngKey.public_key, true},
      {"x = 5", small_x, true},
      {"x = 5 + p", x_plus_prime, false},
      {"y changed", other_y, false},
      {"not an uncompressed point", compressed_marker, false},
      {"all zero", P256PublicKey{}, false},
  };
  // IsP256CurvePoint is the curve check that works without the engine, and IsP256PublicKey asks
  // the engine. Every case must get the same answer from both.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsP256CurvePoint(c.key), c.on_curve);
    EXPECT_EQ(IsP256PublicKey(c.key), c.on_curve) << "the engine agrees";
  }
}

// A fresh private key paired with the RFC public key must be refused, so signing checks that the
// two halves belong to one key.
TEST(P256Signature, RefusesToSignWithHalvesOfTwoKeys) {
  const std::optional<P256KeyPair> pair = GenerateP256KeyPair();
  ASSERT_TRUE(pair);
  const P256KeyPair mixed = {pair->private_key, kRfcKey.public_key};
  EXPECT_FALSE(SignP256Sha256(mixed, "x").has_value());
}

}  // namespace
}  // namespace corvane
