#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace corvane {

using Sha256Bytes = std::array<uint8_t, 32>;

// One running SHA-256 digest on the system's digest engine. Any failure of the engine leaves the
// result empty.
class Sha256Digest {
public:
  Sha256Digest();
  ~Sha256Digest();
  Sha256Digest(const Sha256Digest&) = delete;
  Sha256Digest& operator=(const Sha256Digest&) = delete;

  void Update(const void* data, size_t size);
  // The 32 bytes of the digest; nothing when the engine failed. Call once.
  std::optional<Sha256Bytes> Finish();

private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
  bool ok_ = false;
};

// The digest of bytes in one step; nothing when the engine failed.
std::optional<Sha256Bytes> Sha256Of(std::string_view bytes);

}  // namespace corvane
