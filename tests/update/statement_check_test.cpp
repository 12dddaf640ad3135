// The checks of a statement in their order, and the accepted version beside the records.
#include <gtest/gtest.h>

#include <string>

#include "support/temp_folder.h"
#include "update/accepted_version.h"
#include "update/statement_check.h"

namespace corvane {
namespace {

// A fixed current time passed to every CheckStatement call; the passing cases give statements that
// expire exactly at it.
constexpr int64_t kNow = 1800000000;
const std::string kManifest = "[{\"File\":\"a.dat\"}]";
const std::string kRelease = "{\"File\":\"package.zip\"}";

// Each Signer generates its own P-256 key pair, so two Signers sign with different keys. That
// gives a statement that fails only on its signature when it is checked against the first signer's
// public key.
struct Signer {
  P256KeyPair key = GenerateP256KeyPair().value_or(P256KeyPair{});

  // Builds the statement from its fields: the manifest's SHA-256, and optionally the release
  // description's SHA-256. It then signs the text those fields produce and joins the text with the
  // signature. With with_release false, no release hash is named.
  std::string Statement(int64_t version, int64_t expires, std::string_view manifest, bool with_release = true) const {
    TreeStatementFields fields;
    fields.version = version;
    fields.expires = expires;
    fields.manifest_sha256 = Sha256Of(manifest).value_or(Sha256Bytes{});
    if (with_release) fields.release_sha256 = Sha256Of(kRelease);
    const std::string text = StatementSignedText(fields);
    return StatementText(text, SignP256Sha256(key, text).value_or(P256Signature{}));
  }
};

// Each failing case is also wrong in every check listed after its own failure. The reported
// failure therefore shows which check runs first. For example, "another key" has a wrong manifest,
// expiry 0 and version 1 below the accepted 5, yet it gives kBadSignature.
TEST(CheckStatement, ChecksSignatureManifestExpiryAndVersionInThatOrder) {
  const Signer signer;
  const Signer other;
  const P256PublicKey& key = signer.key.public_key;
  struct Case {
    std::string name;
    std::string statement;
    std::string manifest;
    int64_t accepted;
    std::optional<TrustFailure> failure;
  };
  // Version 5 against an accepted 5 passes, so only a lower version is a rollback. An accepted
  // value of 0 lets version 1 pass. Expiry allows a skew: expires at kNow - kExpirySkewSeconds
  // still passes, and one second earlier is kExpired.
  const Case cases[] = {
      {"good", signer.Statement(5, kNow, kManifest), kManifest, 5, std::nullopt},
      {"higher than accepted", signer.Statement(6, kNow, kManifest), kManifest, 5, std::nullopt},
      {"nothing accepted yet", signer.Statement(1, kNow, kManifest), kManifest, 0, std::nullopt},
      {"not a statement", "hello", kManifest, 0, TrustFailure::kUnreadable},
      {"another key, even when all else is wrong", other.Statement(1, 0, "x"), kManifest, 5,
       TrustFailure::kBadSignature},
      {"another manifest, expired and old", signer.Statement(1, 0, "x"), kManifest, 5,
       TrustFailure::kManifestMismatch},
      {"expired and old", signer.Statement(1, kNow - 2 * kSecondsPerDay, kManifest), kManifest, 5,
       TrustFailure::kExpired},
      {"old", signer.Statement(4, kNow, kManifest), kManifest, 5, TrustFailure::kRolledBack},
      {"expired by less than the skew", signer.Statement(5, kNow - kExpirySkewSeconds, kManifest), kManifest, 5,
       std::nullopt},
      {"expired by a second more", signer.Statement(5, kNow - kExpirySkewSeconds - 1, kManifest), kManifest, 5,
       TrustFailure::kExpired},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StatementCheck check = CheckStatement(c.statement, c.manifest, key, kNow, c.accepted);
    EXPECT_EQ(check.failure, c.failure) << check.detail;
    // detail is filled exactly when a failure is reported.
    EXPECT_EQ(check.detail.empty(), !c.failure.has_value());
  }
}

TEST(ReleaseMatches, OnlyTheDescriptionTheStatementNames) {
  const Signer signer;
  std::string problem;
  const std::optional<TreeStatement> with = ParseTreeStatement(signer.Statement(1, kNow, kManifest, true), problem);
  const std::optional<TreeStatement> without = ParseTreeStatement(signer.Statement(1, kNow, kManifest, false), problem);
  ASSERT_TRUE(with && without);
  std::string detail;
  EXPECT_TRUE(ReleaseMatches(with->fields, kRelease, detail));
  // A single trailing space changes the release hash, so the match fails and the detail names
  // SHA-256.
  EXPECT_FALSE(ReleaseMatches(with->fields, kRelease + " ", detail));
  EXPECT_NE(detail.find("SHA-256"), std::string::npos);
  // A statement signed with no release hash never matches any description, and it reports this
  // fixed message.
  EXPECT_FALSE(ReleaseMatches(without->fields, kRelease, detail));
  EXPECT_EQ(detail, "the statement names no complete/release.json");
}

TEST(AcceptedVersion, ReadsBackWhatWasStoredAndCountsADamagedFileAsNone) {
  test::TempFolder dir;
  const std::string path = dir / "update.local.version";
  // A missing file reads as version 0 without being damaged. Only the damaged cases below set the
  // flag.
  EXPECT_EQ(LoadAcceptedVersion(path).version, 0);
  EXPECT_FALSE(LoadAcceptedVersion(path).damaged);
  ASSERT_TRUE(StoreAcceptedVersion(path, 1800000000123));
  // The stored form is "version", a space, the decimal number and CRLF.
  EXPECT_EQ(test::ReadFile(path), "version 1800000000123\r\n");
  EXPECT_EQ(LoadAcceptedVersion(path).version, 1800000000123);
  // Each of these reads as version 0 with damaged set: empty text, no number, a negative number,
  // no CRLF, trailing characters, a number too large for int64, and a missing "version" word.
  for (const std::string damaged : {"", "version \r\n", "version -3\r\n", "version 7", "version 7x\r\n",
                                    "version 99999999999999999999\r\n", "7\r\n"}) {
    SCOPED_TRACE(damaged);
    test::WriteFile(path, damaged);
    EXPECT_EQ(LoadAcceptedVersion(path).version, 0);
    EXPECT_TRUE(LoadAcceptedVersion(path).damaged);
  }
}

}  // namespace
}  // namespace corvane
