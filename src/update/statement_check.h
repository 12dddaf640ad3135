#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "manifest/tree_statement.h"
#include "platform/p256_signature.h"

namespace corvane {

// A statement may be this long past its expiry: the player's clock may be a day behind.
inline constexpr int64_t kExpirySkewSeconds = kSecondsPerDay;

// Why the operator's signature does not vouch for what a server sent.
enum class TrustFailure {
  kMissing,           // no statement beside the manifest
  kUnreadable,        // the statement is not one
  kBadSignature,      // the statement is not signed by the key of launcher.dat
  kManifestMismatch,  // the manifest is not the one the statement names
  kExpired,           // the statement's time is over
  kRolledBack,        // older than a tree this installation accepted before
  kPackageMismatch,   // complete/release.json is not the one the statement names (or it names none)
};

struct StatementCheck {
  std::optional<TrustFailure> failure;  // nothing: accepted
  std::string detail;                   // the failed check in English, for the run log
  TreeStatementFields fields;           // of a statement that was read
};

// Checks, in this order, that the statement reads, is signed by key, names manifest, has not been
// over for more than kExpirySkewSeconds at now (seconds since 1970, UTC), and has a version not
// lower than accepted_version.
StatementCheck CheckStatement(std::string_view statement, std::string_view manifest, const P256PublicKey& key,
                              int64_t now, int64_t accepted_version);

// Whether release (complete/release.json as fetched) is the description that an accepted
// statement names; detail says why not.
bool ReleaseMatches(const TreeStatementFields& fields, std::string_view release, std::string& detail);

}  // namespace corvane
