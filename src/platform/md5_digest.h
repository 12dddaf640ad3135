#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace corvane {

// One running MD5 digest on the system's digest engine. Any failure of the engine leaves the
// result empty.
class Md5Digest {
public:
  Md5Digest();
  ~Md5Digest();
  Md5Digest(const Md5Digest&) = delete;
  Md5Digest& operator=(const Md5Digest&) = delete;

  void Update(const void* data, size_t size);
  // The sixteen bytes of the digest; nothing when the engine failed. Call once.
  std::optional<std::array<uint8_t, 16>> Finish();

private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
  bool ok_ = false;
};

}  // namespace corvane
