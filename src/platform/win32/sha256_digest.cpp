#include "platform/sha256_digest.h"

#include <windows.h>
#include <bcrypt.h>

namespace corvane {

// The system's CNG provider; one algorithm handle for the process, one hash object per digest.
struct Sha256Digest::Engine {
  static BCRYPT_ALG_HANDLE Algorithm() {
    static const BCRYPT_ALG_HANDLE algorithm = [] {
      BCRYPT_ALG_HANDLE opened = nullptr;
      return BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ? opened
                                                                                                          : nullptr;
    }();
    return algorithm;
  }
  ~Engine() {
    if (hash) ::BCryptDestroyHash(hash);
  }
  BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256Digest::Sha256Digest() : engine_(std::make_unique<Engine>()) {
  const BCRYPT_ALG_HANDLE algorithm = Engine::Algorithm();
  ok_ = algorithm && BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &engine_->hash, nullptr, 0, nullptr, 0, 0));
}

Sha256Digest::~Sha256Digest() = default;

void Sha256Digest::Update(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (ok_ && size > 0) {
    const ULONG piece = static_cast<ULONG>(size < (1u << 30) ? size : (1u << 30));
    ok_ = BCRYPT_SUCCESS(::BCryptHashData(engine_->hash, const_cast<PUCHAR>(bytes), piece, 0));
    bytes += piece;
    size -= piece;
  }
}

std::optional<Sha256Bytes> Sha256Digest::Finish() {
  Sha256Bytes bytes{};
  if (!ok_ || !BCRYPT_SUCCESS(::BCryptFinishHash(engine_->hash, bytes.data(), static_cast<ULONG>(bytes.size()), 0))) {
    return std::nullopt;
  }
  ok_ = false;
  return bytes;
}

std::optional<Sha256Bytes> Sha256Of(std::string_view bytes) {
  Sha256Digest digest;
  digest.Update(bytes.data(), bytes.size());
  return digest.Finish();
}

}  // namespace corvane
