#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>
#include <bcrypt.h>

namespace corvane {

// A provider of the system's CNG for one algorithm (BCRYPT_MD5_ALGORITHM...), opened for the
// rest of the process; null when the system has none.
BCRYPT_ALG_HANDLE OpenCngAlgorithm(LPCWSTR algorithm);

// One running CNG hash. Any failure of the engine is kept: Finish then gives nothing.
class CngHash {
public:
  explicit CngHash(BCRYPT_ALG_HANDLE algorithm);
  ~CngHash();
  CngHash(const CngHash&) = delete;
  CngHash& operator=(const CngHash&) = delete;

  void Update(const void* data, size_t size);
  // Writes the digest (size: the algorithm's length); false when the engine failed. Call once.
  bool Finish(uint8_t* digest, size_t size);

private:
  BCRYPT_HASH_HANDLE hash_ = nullptr;
  bool ok_ = false;
};

}  // namespace corvane
