#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/p256_signature.h"

namespace corvane {

inline constexpr int64_t kDefaultExpiryDays = 30;
// Longer validity would let a frozen tree stand for years.
inline constexpr int64_t kMaxExpiryDays = 3660;

struct TreeSigningOptions {
  P256KeyPair key;
  int64_t expiry_days = kDefaultExpiryDays;
  // Nothing: the version of the statement being replaced when there is a readable one (a
  // renewal), else the time now in seconds since 1970, which grows from one publication to the
  // next.
  std::optional<int64_t> version;
  int64_t now = 0;  // seconds since 1970 (UTC)
};

struct TreeSigningResult {
  std::string problem;  // a sentence in UTF-8; empty when the statement was written
  int64_t version = 0;
  int64_t expires = 0;
  bool ok() const { return problem.empty(); }
};

// Writes the signed statement update.json.sig of the published tree in out_folder (a program
// path): its version, its expiry (now plus expiry_days) and the SHA-256 of update.json and of
// complete/release.json when there is one. The tree's files stay as they are. A given version
// lower than the one of the statement being replaced is refused: players who accepted that one
// would refuse the tree.
TreeSigningResult SignTree(std::string_view out_folder, const TreeSigningOptions& options);

}  // namespace corvane
