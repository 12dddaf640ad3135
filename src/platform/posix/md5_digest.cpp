/*
 * Computes MD5 through OpenSSL's EVP interface. Md5Digest keeps one context and an ok_ flag that
 * stays false once set false, so a failure in the constructor or in any Update makes Finish return
 * nothing.
 */
#include "platform/md5_digest.h"

#include <openssl/evp.h>

#include <algorithm>

namespace corvane {

struct Md5Digest::Engine {
  struct FreeContext {
    void operator()(EVP_MD_CTX* owned) const { EVP_MD_CTX_free(owned); }
  };
  std::unique_ptr<EVP_MD_CTX, FreeContext> context{EVP_MD_CTX_new()};
};

namespace {

// Fetched once: looking the algorithm up for every digest costs more than a small file's digest.
const EVP_MD* Md5Algorithm() {
  static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "MD5", nullptr);
  return algorithm;
}

}  // namespace

Md5Digest::Md5Digest() : engine_(std::make_unique<Engine>()) {
  // If initialization fails, ok_ stays false and later Updates skip the engine.
  ok_ = engine_->context && Md5Algorithm() != nullptr &&
        EVP_DigestInit_ex(engine_->context.get(), Md5Algorithm(), nullptr) == 1;
}

Md5Digest::~Md5Digest() = default;

void Md5Digest::Update(const void* data, size_t size) {
  ok_ = ok_ && EVP_DigestUpdate(engine_->context.get(), data, size) == 1;
}

std::optional<std::array<uint8_t, 16>> Md5Digest::Finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Any earlier failure, or a digest that is not 16 bytes long, gives nullopt.
  if (!ok_ || EVP_DigestFinal_ex(engine_->context.get(), digest, &length) != 1 || length != 16) return std::nullopt;
  std::array<uint8_t, 16> bytes{};
  std::copy(digest, digest + 16, bytes.begin());
  return bytes;
}

}  // namespace corvane
