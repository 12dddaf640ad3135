/*
 * Computes SHA-256 through an OpenSSL digest context kept behind Engine. ok_ records whether every
 * step so far succeeded, so a failed init or update makes Finish return no value.
 */
#include "platform/sha256_digest.h"

#include <openssl/evp.h>

#include <algorithm>

namespace corvane {

struct Sha256Digest::Engine {
  struct FreeContext {
    void operator()(EVP_MD_CTX* owned) const { EVP_MD_CTX_free(owned); }
  };
  std::unique_ptr<EVP_MD_CTX, FreeContext> context{EVP_MD_CTX_new()};
};

Sha256Digest::Sha256Digest() : engine_(std::make_unique<Engine>()) {
  // A null context from EVP_MD_CTX_new leaves ok_ false.
  ok_ = engine_->context && EVP_DigestInit_ex(engine_->context.get(), EVP_sha256(), nullptr) == 1;
}

Sha256Digest::~Sha256Digest() = default;

void Sha256Digest::Update(const void* data, size_t size) {
  ok_ = ok_ && EVP_DigestUpdate(engine_->context.get(), data, size) == 1;
}

std::optional<Sha256Bytes> Sha256Digest::Finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!ok_ || EVP_DigestFinal_ex(engine_->context.get(), digest, &length) != 1 || length != 32) return std::nullopt;
  // A digest is given only once; later Update or Finish calls fail.
  ok_ = false;
  Sha256Bytes bytes{};
  std::copy(digest, digest + 32, bytes.begin());
  return bytes;
}

std::optional<Sha256Bytes> Sha256Of(std::string_view bytes) {
  Sha256Digest digest;
  digest.Update(bytes.data(), bytes.size());
  return digest.Finish();
}

}  // namespace corvane
