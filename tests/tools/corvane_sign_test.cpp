// corvane keygen and the signing options of corvane publish, as an operator runs them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>

#include "manifest/tree_statement.h"
#include "manifest/update_key.h"
#include "support/temp_folder.h"
#include "tools/run_tool.h"

namespace corvane {
namespace {

using test::ReadFile;
using test::RunTool;
using test::TempFolder;
using test::ToolRun;
using test::WriteFile;
using ::testing::HasSubstr;

// Exit codes the tool must give: 1 when the work fails, 2 when the command line or its key is
// wrong.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The statement in the tree, after checking that the key's public half verifies it.
TreeStatement VerifiedStatement(const std::string& tree, const P256PublicKey& key) {
  std::string problem;
  // A parse failure is recorded but does not end the test; a default statement is returned, so the
  // caller's field checks fail instead of crashing.
  const std::optional<TreeStatement> statement = ParseTreeStatement(ReadFile(tree + "/update.json.sig"), problem);
  EXPECT_TRUE(statement) << problem;
  if (!statement) return {};
  // The signature must cover exactly signed_text under the fixture's public key.
  EXPECT_TRUE(VerifyP256Sha256(key, statement->signed_text, statement->signature));
  return *statement;
}

// Each test gets a fresh folder with a two-file game and a new key made by keygen, whose printed
// public line is kept both as text and as a parsed key.
class CorvaneSign : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "game/sub");
    WriteFile(dir_ / "game/game.exe", "MZ tiny");
    WriteFile(dir_ / "game/sub/data.pak", std::string(9000, 'd'));
    const ToolRun keygen = RunTool({"keygen", key_}, dir_.Path());
    ASSERT_EQ(keygen.exit_code, 0) << keygen.err;
    public_line_ = keygen.out;
    // Only the first line is parsed; if there is no newline, find gives npos and the whole output
    // is used.
    const std::optional<P256PublicKey> key = ParsePublicKeyText(public_line_.substr(0, public_line_.find('\n')));
    ASSERT_TRUE(key) << public_line_;
    public_key_ = *key;
  }

  TempFolder dir_;
  // dir_ is declared above, so it already exists when this path is built; reordering the members
  // would break it.
  std::string key_ = dir_ / "operator.key";
  std::string public_line_;
  P256PublicKey public_key_{};
};

TEST_F(CorvaneSign, KeygenWritesAnOwnerOnlyKeyPrintsOneLineAndNeverOverwrites) {
  // Exactly one newline: keygen prints the public line and nothing else.
  EXPECT_EQ(std::count(public_line_.begin(), public_line_.end(), '\n'), 1);
  EXPECT_TRUE(public_line_.starts_with("p256:"));
#ifndef _WIN32
  // Windows keeps the key to its user by an access list (the platform suite's owner-only cases).
  struct stat st{};
  ASSERT_EQ(::stat(key_.c_str(), &st), 0);
  // Permission bits must be owner read and write only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
  const std::string key_text = ReadFile(key_);
  // The key file carries its own public half, word for word as printed.
  EXPECT_THAT(key_text, HasSubstr("public " + public_line_));
  const ToolRun again = RunTool({"keygen", key_}, dir_.Path());
  EXPECT_EQ(again.exit_code, kExitFailed);
  EXPECT_THAT(again.err, HasSubstr("exists already"));
  // The refused second keygen must leave the first key's bytes untouched.
  EXPECT_EQ(ReadFile(key_), key_text) << "the key stays";
  // A missing key path is a usage error.
  EXPECT_EQ(RunTool({"keygen"}, dir_.Path()).exit_code, kExitUsage);
}

TEST_F(CorvaneSign, PublishSignsTheManifestAndThePackageDescription) {
  const ToolRun run = RunTool({"publish", dir_ / "game", dir_ / "out", "--package", "--sign", key_, "--version", "7",
                               "--expires", "10"},
                              dir_.Path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("signed: update.json.sig, version 7, valid until "));
  const TreeStatement statement = VerifiedStatement(dir_ / "out", public_key_);
  EXPECT_EQ(statement.fields.version, 7);
  // The statement binds the exact bytes of the manifest and of the package description by their
  // hashes.
  EXPECT_EQ(statement.fields.manifest_sha256, Sha256Of(ReadFile(dir_ / "out/update.json")));
  EXPECT_EQ(statement.fields.release_sha256, Sha256Of(ReadFile(dir_ / "out/complete/release.json")));
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  // Expiry is 10 days from now; 120 seconds of slack covers the run's own time.
  EXPECT_NEAR(static_cast<double>(statement.fields.expires), static_cast<double>(now + 10 * kSecondsPerDay), 120.0);
}

TEST_F(CorvaneSign, ResignRenewsTheExpiryKeepsTheVersionAndLeavesTheFiles) {
  ASSERT_EQ(RunTool({"publish", dir_ / "game", dir_ / "out", "--sign", key_, "--expires", "1"}, dir_.Path()).exit_code,
            0);
  const TreeStatement first = VerifiedStatement(dir_ / "out", public_key_);
  // Without --package there is no release description, so its hash is absent.
  EXPECT_FALSE(first.fields.release_sha256) << "no package, no line for it";
  const std::string manifest = ReadFile(dir_ / "out/update.json");
  // --resign takes only the published tree, with no source folder, and writes just the statement.
  const ToolRun renewed = RunTool({"publish", "--resign", dir_ / "out", "--sign", key_, "--expires", "20"}, dir_.Path());
  ASSERT_EQ(renewed.exit_code, 0) << renewed.err;
  const TreeStatement second = VerifiedStatement(dir_ / "out", public_key_);
  EXPECT_EQ(second.fields.version, first.fields.version);
  // Renewed from 1 day to 20, the new expiry lies at least 19 days beyond the first one.
  EXPECT_GE(second.fields.expires, first.fields.expires + 19 * kSecondsPerDay);
  // Re-signing must not rewrite the manifest.
  EXPECT_EQ(ReadFile(dir_ / "out/update.json"), manifest);

  const ToolRun raised = RunTool({"publish", "--resign", dir_ / "out", "--sign", key_, "--version",
                                  std::to_string(first.fields.version + 1)},
                                 dir_.Path());
  ASSERT_EQ(raised.exit_code, 0) << raised.err;
  EXPECT_EQ(VerifiedStatement(dir_ / "out", public_key_).fields.version, first.fields.version + 1);
  const std::string statement = ReadFile(dir_ / "out/update.json.sig");
  // A version below the one already signed is refused.
  const ToolRun lower = RunTool({"publish", "--resign", dir_ / "out", "--sign", key_, "--version", "5"}, dir_.Path());
  EXPECT_EQ(lower.exit_code, kExitFailed);
  EXPECT_THAT(lower.err, HasSubstr("is lower than"));
  EXPECT_EQ(ReadFile(dir_ / "out/update.json.sig"), statement) << "a refused renewal leaves the statement";
}

TEST_F(CorvaneSign, RefusesBadKeysAndOptionsBeforeWritingAnything) {
  // The first 100 bytes of a real key, so the file exists but cannot be parsed as a key.
  WriteFile(dir_ / "damaged.key", ReadFile(key_).substr(0, 100));
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int exit_code;
    std::string says;
  };
  // Bad keys and option values are usage errors (2); re-signing a folder with no update.json is a
  // failure (1).
  const Case cases[] = {
      {"missing key", {"publish", dir_ / "game", dir_ / "out", "--sign", dir_ / "none.key"}, kExitUsage,
       "cannot be read"},
      {"damaged key", {"publish", dir_ / "game", dir_ / "out", "--sign", dir_ / "damaged.key"}, kExitUsage,
       "signing key"},
      {"no days", {"publish", dir_ / "game", dir_ / "out", "--sign", key_, "--expires", "0"}, kExitUsage, "--expires"},
      {"version zero", {"publish", dir_ / "game", dir_ / "out", "--sign", key_, "--version", "0"}, kExitUsage,
       "--version"},
      {"expiry without a key", {"publish", dir_ / "game", dir_ / "out", "--expires", "3"}, kExitUsage, "--sign"},
      {"resign without a key", {"publish", "--resign", dir_ / "out"}, kExitUsage, "--sign"},
      {"resign of no tree", {"publish", "--resign", dir_ / "game", "--sign", key_}, kExitFailed, "update.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = RunTool(c.args, dir_.Path());
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_THAT(run.err, HasSubstr(c.says));
    // Checked after each case: no case may create the output folder or leave a statement in the
    // source folder.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "game/update.json.sig"));
  }
}

}  // namespace
}  // namespace corvane
