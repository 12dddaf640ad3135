/*
 * Computes SHA-256 through the system's CNG provider: data is fed in pieces with Update and the
 * digest is read once with Finish.
 */
#include "platform/sha256_digest.h"

#include "platform/win32/cng_hash.h"

namespace corvane {

// The system's CNG provider; one algorithm handle for the process, one hash object per digest.
struct Sha256Digest::Engine : CngHash {
  Engine() : CngHash(Algorithm()) {}
  static BCRYPT_ALG_HANDLE Algorithm() {
    // Opened once for the process and shared by every Engine.
    static const BCRYPT_ALG_HANDLE algorithm = OpenCngAlgorithm(BCRYPT_SHA256_ALGORITHM);
    return algorithm;
  }
};

Sha256Digest::Sha256Digest() : engine_(std::make_unique<Engine>()) {}

Sha256Digest::~Sha256Digest() = default;

void Sha256Digest::Update(const void* data, size_t size) { engine_->Update(data, size); }

std::optional<Sha256Bytes> Sha256Digest::Finish() {
  Sha256Bytes bytes{};
  // A failed hash yields no digest rather than a partial one.
  if (!engine_->Finish(bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

std::optional<Sha256Bytes> Sha256Of(std::string_view bytes) {
  Sha256Digest digest;
  digest.Update(bytes.data(), bytes.size());
  return digest.Finish();
}

}  // namespace corvane
