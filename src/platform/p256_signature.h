#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane {

// ECDSA over the NIST P-256 curve with SHA-256, on the system's engine. The forms are the ones
// every engine can take in and give out as plain bytes.
using P256PrivateKey = std::array<uint8_t, 32>;  // the secret scalar, big-endian
using P256PublicKey = std::array<uint8_t, 65>;   // the uncompressed point: 0x04, X, Y (big-endian)
using P256Signature = std::array<uint8_t, 64>;   // r then s, each big-endian in 32 bytes

struct P256KeyPair {
  P256PrivateKey private_key{};
  P256PublicKey public_key{};
};

// A fresh key pair from the engine's random source; nothing when the engine failed.
std::optional<P256KeyPair> GenerateP256KeyPair();

// True when the bytes are a point of the curve (and so a key that can verify anything).
bool IsP256PublicKey(const P256PublicKey& key);

// The signature of the SHA-256 of message. Nothing when the engine failed or the two halves of
// the key do not belong together.
std::optional<P256Signature> SignP256Sha256(const P256KeyPair& key, std::string_view message);

// True only when signature is key's signature of the SHA-256 of message.
bool VerifyP256Sha256(const P256PublicKey& key, std::string_view message, const P256Signature& signature);

}  // namespace corvane
