#include "platform/md5_digest.h"

#include "platform/win32/cng_hash.h"

namespace corvane {

// The system's CNG provider; one algorithm handle for the process, one hash object per digest.
struct Md5Digest::Engine : CngHash {
  Engine() : CngHash(Algorithm()) {}
  static BCRYPT_ALG_HANDLE Algorithm() {
    static const BCRYPT_ALG_HANDLE algorithm = OpenCngAlgorithm(BCRYPT_MD5_ALGORITHM);
    return algorithm;
  }
};

Md5Digest::Md5Digest() : engine_(std::make_unique<Engine>()) {}

Md5Digest::~Md5Digest() = default;

void Md5Digest::Update(const void* data, size_t size) { engine_->Update(data, size); }

std::optional<std::array<uint8_t, 16>> Md5Digest::Finish() {
  std::array<uint8_t, 16> bytes{};
  if (!engine_->Finish(bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

}  // namespace corvane
