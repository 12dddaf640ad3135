/*
 * Wraps one CNG hash object. ok_ records whether every engine call so far has succeeded. Update
 * feeds data in pieces, and Finish writes the digest once and then ends the object's use.
 */
#include "platform/win32/cng_hash.h"

namespace corvane {

BCRYPT_ALG_HANDLE OpenCngAlgorithm(LPCWSTR algorithm) {
  BCRYPT_ALG_HANDLE opened = nullptr;
  return BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&opened, algorithm, nullptr, 0)) ? opened : nullptr;
}

CngHash::CngHash(BCRYPT_ALG_HANDLE algorithm)
    : ok_(algorithm && BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &hash_, nullptr, 0, nullptr, 0, 0))) {}

CngHash::~CngHash() {
  if (hash_) ::BCryptDestroyHash(hash_);
}

void CngHash::Update(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  // The engine takes a ULONG length at a time.
  while (ok_ && size > 0) {
    // Takes pieces of at most 2^30 bytes, which fit a ULONG. A failed piece ends the loop, and ok_
    // stays false for good.
    const ULONG piece = static_cast<ULONG>(size < (1u << 30) ? size : (1u << 30));
    ok_ = BCRYPT_SUCCESS(::BCryptHashData(hash_, const_cast<PUCHAR>(bytes), piece, 0));
    bytes += piece;
    size -= piece;
  }
}

bool CngHash::Finish(uint8_t* digest, size_t size) {
  const bool finished = ok_ && BCRYPT_SUCCESS(::BCryptFinishHash(hash_, digest, static_cast<ULONG>(size), 0));
  // Clearing ok_ makes a second Finish, and any later Update, do nothing.
  ok_ = false;
  return finished;
}

}  // namespace corvane
