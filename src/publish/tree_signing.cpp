/*
 * Signs a published tree by writing update.json.sig, which holds a version, an expiry and the
 * SHA-256 of update.json and, when present, of the full package's release.json. SignTree checks
 * the validity range, reads and hashes the manifest, optionally hashes the release description,
 * and then reads the previous statement for its version. It then chooses a version, refuses one
 * lower than the previous, and signs and self-verifies. Only the last step writes, so a refusal
 * before it leaves any earlier statement untouched.
 */
#include "publish/tree_signing.h"

#include "platform/codepage.h"
#include "platform/fs.h"
#include "manifest/tree_statement.h"
#include "manifest/update_addresses.h"
#include "publish/publish_plan.h"
#include "publish/publish_source.h"

namespace corvane {
namespace {

// update.json of a game of a hundred thousand files stays well below this.
constexpr size_t kMaxDocumentBytes = size_t{256} << 20;

// Sets only problem; version and expires stay 0, and every caller passes a non-empty sentence, so
// ok() is false.
TreeSigningResult Refused(std::string problem) {
  TreeSigningResult result;
  result.problem = std::move(problem);
  return result;
}

}  // namespace

TreeSigningResult SignTree(std::string_view out_folder, const TreeSigningOptions& options) {
  const std::string out = FolderPrefix(out_folder);
  const std::string manifest_path = out + std::string(kManifestName);
  // The release description's path is joined with a backslash, like the other program paths.
  const std::string release_path =
      out + std::string(kPackageFolderName) + "\\" + std::string(kPackageDescriptionName);
  const std::string statement_path = manifest_path + std::string(kStatementSuffix);
  // Checked before any file is read: 0 or 3661 days is refused at once.
  if (options.expiry_days < 1 || options.expiry_days > kMaxExpiryDays) {
    return Refused("the validity must be 1 to " + std::to_string(kMaxExpiryDays) + " days");
  }
  const std::optional<std::string> manifest = ReadWholeFile(manifest_path, kMaxDocumentBytes);
  if (!manifest) return Refused(AnsiToUtf8(manifest_path) + ": cannot be read; is this a published tree?");
  TreeStatementFields fields;
  const std::optional<Sha256Bytes> manifest_digest = Sha256Of(*manifest);
  if (!manifest_digest) return Refused("the digest engine failed");
  fields.manifest_sha256 = *manifest_digest;
  // The release description is optional; without it release_sha256 stays empty and the statement
  // covers the manifest alone.
  if (FileExists(release_path)) {
    const std::optional<std::string> release = ReadWholeFile(release_path, kMaxDocumentBytes);
    if (!release) return Refused(AnsiToUtf8(release_path) + ": cannot be read");
    fields.release_sha256 = Sha256Of(*release);
    if (!fields.release_sha256) return Refused("the digest engine failed");
  }
  std::optional<int64_t> previous;
  if (FileExists(statement_path)) {
    std::string problem;
    const std::optional<std::string> text = ReadWholeFile(statement_path, kMaxStatementBytes);
    const std::optional<TreeStatement> statement = text ? ParseTreeStatement(*text, problem) : std::nullopt;
    // An unreadable old statement hides the version that must not be undercut, so signing goes on
    // only with an explicit version.
    if (!statement && !options.version) {
      return Refused(AnsiToUtf8(statement_path) + ": cannot be read, so its version is unknown; give --version");
    }
    if (statement) previous = statement->fields.version;
  }
  // Example: with no given version and a previous statement at 500, the version stays 500, which
  // is a renewal. With no previous statement it is now; a given 400 against 500 is refused below.
  fields.version = options.version.value_or(previous.value_or(options.now));
  // An equal version passes, so a renewal that keeps the old version is accepted.
  if (previous && fields.version < *previous) {
    return Refused("version " + std::to_string(fields.version) + " is lower than the " +
                   std::to_string(*previous) + " of the statement it would replace");
  }
  // Example: now 1000 with 30 days gives 1000 + 30 * kSecondsPerDay; the 3660-day cap keeps this
  // product small.
  fields.expires = options.now + options.expiry_days * kSecondsPerDay;
  const std::string signed_text = StatementSignedText(fields);
  // An empty text means the fields could not be put into the signed form, so nothing is signed.
  if (signed_text.empty()) return Refused("version " + std::to_string(fields.version) + " cannot be signed");
  const std::optional<P256Signature> signature = SignP256Sha256(options.key, signed_text);
  // A statement that its own key does not verify would stop every player's update.
  if (!signature || !VerifyP256Sha256(options.key.public_key, signed_text, *signature)) {
    return Refused("the signature could not be made");
  }
  // The statement file holds the signed text together with its signature, replacing any earlier
  // statement.
  if (!ReplaceFileContent(statement_path, StatementText(signed_text, *signature))) {
    return Refused(AnsiToUtf8(statement_path) + ": cannot be written");
  }
  TreeSigningResult result;
  result.version = fields.version;
  result.expires = fields.expires;
  return result;
}

}  // namespace corvane
