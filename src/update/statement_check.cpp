/*
 * Checks the operator's tree statement against the fetched manifest and the full package's
 * description, stopping at the first failed check. Each failure carries an English detail for the
 * run log and, once the signature verified, the statement's fields.
 */
#include "update/statement_check.h"

namespace corvane {
namespace {

// fields stays empty when the statement could not be read or verified.
StatementCheck Failure(TrustFailure failure, std::string detail, const TreeStatementFields& fields = {}) {
  return {failure, std::move(detail), fields};
}

// An absent digest prints as "(none)" instead of hex.
std::string DigestText(const std::optional<Sha256Bytes>& digest) {
  return digest ? HexText(digest->data(), digest->size()) : std::string("(none)");
}

}  // namespace

StatementCheck CheckStatement(std::string_view statement_bytes, std::string_view manifest, const P256PublicKey& key,
                              int64_t now, int64_t accepted_version) {
  std::string problem;
  const std::optional<TreeStatement> statement = ParseTreeStatement(statement_bytes, problem);
  if (!statement) return Failure(TrustFailure::kUnreadable, "the statement is not one: " + problem);
  const TreeStatementFields& fields = statement->fields;
  // The signature covers signed_text; until it verifies, no field is relied on.
  if (!VerifyP256Sha256(key, statement->signed_text, statement->signature)) {
    return Failure(TrustFailure::kBadSignature, "the signature does not verify with UpdateKey");
  }
  const std::optional<Sha256Bytes> digest = Sha256Of(manifest);
  if (digest != fields.manifest_sha256) {
    return Failure(TrustFailure::kManifestMismatch,
                   "update.json has SHA-256 " + DigestText(digest) + ", the statement names " +
                       DigestText(fields.manifest_sha256),
                   fields);
  }
  // Testing now > expires first keeps the difference positive. With expires 1000 and a one-day
  // skew of 86400, now 87400 passes and 87401 fails.
  if (now > fields.expires && now - fields.expires > kExpirySkewSeconds) {
    return Failure(TrustFailure::kExpired,
                   "the statement expired at " + UtcText(fields.expires) + ", it is now " + UtcText(now), fields);
  }
  // An equal version passes; only a lower one counts as rolled back.
  if (fields.version < accepted_version) {
    return Failure(TrustFailure::kRolledBack,
                   "version " + std::to_string(fields.version) + " is lower than version " +
                       std::to_string(accepted_version) + " accepted before",
                   fields);
  }
  // Success: no failure, an empty detail, and the verified fields.
  return {std::nullopt, {}, fields};
}

bool ReleaseMatches(const TreeStatementFields& fields, std::string_view release, std::string& detail) {
  // A statement without a release digest vouches for no package.
  if (!fields.release_sha256) {
    detail = "the statement names no complete/release.json";
    return false;
  }
  const std::optional<Sha256Bytes> digest = Sha256Of(release);
  if (digest == fields.release_sha256) return true;
  detail = "complete/release.json has SHA-256 " + DigestText(digest) + ", the statement names " +
           DigestText(fields.release_sha256);
  return false;
}

}  // namespace corvane
