// Signed update trees: every attack is played by a loopback server, and each must leave the
// installation as it was and say why; the good paths install and remember the version.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "manifest/tree_statement.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "publish/tree_signing.h"
#include "support/http_test_responses.h"
#include "support/http_test_server.h"
#include "update/same_port_servers.h"
#include "update/update_check_fixture.h"
#include "update/update_run_fixture.h"

namespace corvane {
namespace {

using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;
using test::ReadFile;
using test::RunOutcome;
using test::RunUpdate;
using test::ServeFolder;
using test::TreeFile;
using test::UpdateSite;
using test::WriteFile;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// kNewGame differs from kGame only in game.exe (950 'G' bytes instead of 900 'g'). kEvilGame keeps
// game.exe's 900-byte length with other bytes and adds evil.dll.
const std::vector<TreeFile> kGame = {{"game.exe", std::string(900, 'g')}, {"data/b.dat", std::string(5000, 'b')}};
const std::vector<TreeFile> kNewGame = {{"game.exe", std::string(950, 'G')}, {"data/b.dat", std::string(5000, 'b')}};
const std::vector<TreeFile> kEvilGame = {{"game.exe", std::string(900, 'X')}, {"data/b.dat", std::string(5000, 'b')},
                                         {"evil.dll", "MZ evil"}};

// Seconds since the epoch, the unit the signing options and the expiry use.
int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

P256KeyPair NewKey() {
  const std::optional<P256KeyPair> key = GenerateP256KeyPair();
  EXPECT_TRUE(key);
  // A failed key generation is reported, and the test goes on with a default key pair.
  return key.value_or(P256KeyPair{});
}

PublishOptions Plain(bool package = false) {
  PublishOptions options;
  // zip_min_bytes is set to the largest uint64_t, so no file's size reaches it.
  options.zip_min_bytes = std::numeric_limits<uint64_t>::max();
  options.package = package;
  return options;
}

// The attacks below reach into the fixture from their table.
class SignedTreeTest : public ::testing::Test {
public:
  // Publishes files into the served tree and signs it.
  void PublishSigned(const std::vector<TreeFile>& files, int64_t version, bool package = false,
                     const P256KeyPair* key = nullptr, int64_t signed_at = Now(), int64_t days = 30) {
    // The tree is signed after it is published, so the statement covers the documents just
    // written.
    site_.Publish(files, Plain(package));
    Sign(version, key, signed_at, days);
  }
  void Sign(int64_t version, const P256KeyPair* key = nullptr, int64_t signed_at = Now(), int64_t days = 30) {
    TreeSigningOptions options;
    // key_ unless another key is given, as SignedByAnotherKey does.
    options.key = key != nullptr ? *key : key_;
    options.version = version;
    options.now = signed_at;
    options.expiry_days = days;
    const TreeSigningResult result = SignTree(site_.Tree(), options);
    ASSERT_TRUE(result.ok()) << result.problem;
  }
  // A tree published and signed elsewhere, for its documents.
  std::string OtherTree(const std::vector<TreeFile>& files, int64_t version, bool package = false) {
    UpdateSite other;
    other.Publish(files, Plain(package));
    TreeSigningOptions options;
    options.key = key_;
    options.version = version;
    options.now = Now();
    EXPECT_TRUE(SignTree(other.Tree(), options).ok());
    // A copy outside the served tree, named by version, e.g. "other-7/"; remove_all clears a copy
    // left by an earlier call for the same version.
    const std::string copy = site_.Outside("other-" + std::to_string(version) + "/");
    std::filesystem::remove_all(copy);
    // Without the trailing separators, which the copy of libstdc++ on Windows does not take.
    std::filesystem::copy(test::FsPath(other.Tree()).parent_path(), test::FsPath(copy).parent_path(),
                          std::filesystem::copy_options::recursive);
    return copy;
  }
  UpdateRunOptions Options() const {
    UpdateRunOptions options = site_.Options();
    // With update_key set, the client demands a valid statement; site_.Options() alone is the
    // unsigned case.
    options.update_key = key_.public_key;
    return options;
  }
  std::vector<RunOutcome> Update() { return test::RunClientUpdate(server_.Url("/"), Options()); }
  std::string Statement() const { return ReadFile(site_.Tree() + "update.json.sig"); }
  std::string AcceptedVersion() const {
    // An empty string when nothing has been accepted, which differs from every "version N"
    // content.
    return site_.IsInstalled("data/update.local.version") ? site_.Installed("data/update.local.version") : "";
  }
  // A good signed update to version, so that the installation has accepted it.
  void InstallSigned(const std::vector<TreeFile>& files, int64_t version) {
    PublishSigned(files, version);
    const std::vector<RunOutcome> runs = Update();
    ASSERT_FALSE(runs.empty());
    ASSERT_EQ(runs.back().result, UpdateResult::kFetched);
    // The accepted version is kept as "version N" followed by CRLF.
    ASSERT_EQ(AcceptedVersion(), "version " + std::to_string(version) + "\r\n");
  }

  P256KeyPair key_ = NewKey();
  UpdateSite site_;
  // Declared after site_, so the tree exists before it is served.
  HttpTestServer server_{ServeFolder(site_.Tree())};
};

struct Attack {
  std::string name;
  std::function<void(SignedTreeTest&)> play;  // makes the served tree the attacker's
  std::string status;                         // the run's last status
  std::string log;                            // in the run log: the check that failed
};

class SignedTreeAttack : public SignedTreeTest, public ::testing::WithParamInterface<Attack> {};

// Every attack starts from an installation that accepted version 5 of kGame, then sees the
// attacker's tree: nothing of it may be installed and the accepted version stays.
TEST_P(SignedTreeAttack, InstallsNothingAndSaysWhy) {
  const Attack& attack = GetParam();
  // Version 5 is installed and accepted first, so a lower version and a changed game.exe can be
  // told apart from it.
  InstallSigned(kGame, 5);
  const std::string installed = site_.Installed("game.exe");
  attack.play(*this);
  site_.SetUpdateNow("1");
  const RunOutcome run = RunUpdate(server_.Url("/"), Options());
  EXPECT_EQ(run.result, UpdateResult::kFailed);
  ASSERT_FALSE(run.statuses.empty());
  EXPECT_EQ(run.statuses.back(), attack.status);
  // The old file, byte for byte: the attacker's bytes never took its place.
  ASSERT_TRUE(site_.IsInstalled("game.exe"));
  EXPECT_EQ(site_.Installed("game.exe"), installed);
  // Neither the temporary nor the download name of game.exe may be left behind.
  EXPECT_FALSE(site_.IsInstalled("game.exe.!tmp"));
  EXPECT_FALSE(site_.IsInstalled("game.exe.!dl"));
  EXPECT_FALSE(site_.IsInstalled("evil.dll"));
  EXPECT_FALSE(site_.IsInstalled("complete/package.zip"));
  EXPECT_EQ(AcceptedVersion(), "version 5\r\n");
  const std::string log = AnsiToUtf8(site_.RunLog());
  EXPECT_THAT(log, HasSubstr(attack.log));
  EXPECT_THAT(log, HasSubstr("server 127.0.0.1")) << "where the documents came from";
}

const Attack kAttacks[] = {
    {"FileAndManifestReplaced",
     [](SignedTreeTest& t) {
       const std::string statement = t.Statement();
       t.PublishSigned(kEvilGame, 6);
       // The version 5 statement now stands beside a republished update.json, so the manifest's
       // SHA-256 no longer matches it.
       WriteFile(t.site_.Tree() + "update.json.sig", statement);
     },
     "更新数据与签名不符，请稍后再试", "[check failed: update.json SHA-256]"},
    {"FileReplacedUnderTheSignedManifest",
     [](SignedTreeTest& t) {
       t.PublishSigned(kNewGame, 6);
       // Written after signing with the manifest's length of 950, so the length check passes and
       // only the MD5 check fails.
       WriteFile(t.site_.Tree() + "game.exe", std::string(950, 'X'));
     },
     "更新未完成: 1 个文件未能更新，请稍后再试", "game.exe MD5值不正确."},
    {"FileOfAnotherLengthUnderTheSignedManifest",
     [](SignedTreeTest& t) {
       t.PublishSigned(kNewGame, 6);
       // 900 bytes against the manifest's 950 gives the length error.
       WriteFile(t.site_.Tree() + "game.exe", std::string(900, 'X'));
     },
     "更新未完成: 1 个文件未能更新，请稍后再试", "Length Error: 900 <> 950"},
    {"OlderSignedTree", [](SignedTreeTest& t) { t.PublishSigned(kEvilGame, 4); }, "更新数据版本过旧，请稍后再试",
     "[check failed: version] version 4 is lower than version 5 accepted before"},
    {"ExpiredStatement",
     [](SignedTreeTest& t) { t.PublishSigned(kEvilGame, 6, false, nullptr, Now() - 40 * kSecondsPerDay, 30); },
     "更新数据已过期，请稍后再试", "[check failed: expiry]"},
    {"ManifestOfOneVersionStatementOfAnother",
     [](SignedTreeTest& t) {
       // The statement of a version 7 tree is put beside version 6's manifest, so the digest in
       // the statement does not match.
       const std::string other = t.OtherTree(kNewGame, 7);
       t.PublishSigned(kEvilGame, 6);
       EXPECT_TRUE(CopyFileOverwrite(other + "update.json.sig", t.site_.Tree() + "update.json.sig"));
     },
     "更新数据与签名不符，请稍后再试", "[check failed: update.json SHA-256]"},
    {"SignedByAnotherKey",
     [](SignedTreeTest& t) {
       const P256KeyPair other = NewKey();
       t.PublishSigned(kEvilGame, 6, false, &other);
     },
     "更新数据签名无效，请稍后再试", "[check failed: signature]"},
    {"StatementMissing", [](SignedTreeTest& t) { t.site_.Publish(kEvilGame, Plain()); }, "更新数据未签名，请稍后再试",
     "[check failed: statement present]"},
    {"CorruptSignature",
     [](SignedTreeTest& t) {
       t.PublishSigned(kEvilGame, 6);
       std::string statement = t.Statement();
       const size_t digit = statement.size() - 10;
       // Toggles a character between '0' and '1' (any other becomes '0'), so the statement still
       // reads but its signature check fails.
       statement[digit] = statement[digit] == '0' ? '1' : '0';
       WriteFile(t.site_.Tree() + "update.json.sig", statement);
     },
     "更新数据签名无效，请稍后再试", "[check failed: signature]"},
    {"StatementThatDoesNotRead",
     [](SignedTreeTest& t) {
       t.PublishSigned(kEvilGame, 6);
       // An extra line makes the statement unreadable, and the format check fails before the
       // signature is tried.
       WriteFile(t.site_.Tree() + "update.json.sig", t.Statement() + "version 99\n");
     },
     "更新数据签名无效，请稍后再试", "[check failed: statement format]"},
};

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Attacks, SignedTreeAttack, ::testing::ValuesIn(kAttacks),
                         [](const ::testing::TestParamInfo<Attack>& attack) { return attack.param.name; });

TEST_F(SignedTreeTest, ASwappedPackageDescriptionIsRefusedBeforeThePackageIsFetched) {
  PublishSigned(kGame, 5, true);
  // The attacker's package and its description, beside the operator's signed manifest.
  const std::string evil = OtherTree(kEvilGame, 6, true);
  // Replaced as a whole: the overwriting copy of libstdc++ on Windows takes any two files for one.
  std::filesystem::remove_all(site_.Tree() + "complete");
  // Only the package folder comes from the other tree; the signed update.json stays the site's
  // own.
  std::filesystem::copy(evil + "complete", site_.Tree() + "complete", std::filesystem::copy_options::recursive);
  const std::vector<RunOutcome> runs = Update();
  // The first run asks for the full package; the second refuses its description.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].result, UpdateResult::kFullPackageNeeded);
  EXPECT_EQ(runs[1].result, UpdateResult::kFailed);
  ASSERT_FALSE(runs[1].statuses.empty());
  EXPECT_EQ(runs[1].statuses.back(), "完整包描述与签名不符，请稍后再试");
  EXPECT_FALSE(site_.IsInstalled("evil.dll"));
  EXPECT_FALSE(site_.IsInstalled("game.exe"));
  EXPECT_FALSE(site_.IsInstalled("package.zip"));
  EXPECT_EQ(AcceptedVersion(), "");
  // The description is refused before the package is requested, so no request for it ever reaches
  // the server.
  for (const HttpTestRequest& request : server_.Requests()) EXPECT_NE(request.target, "/complete/package.zip");
  EXPECT_THAT(AnsiToUtf8(site_.RunLog()), HasSubstr("[check failed: complete/release.json SHA-256]"));
}

TEST_F(SignedTreeTest, APackageOnDiskOtherThanItsSignedDescriptionSaysIsNeverOpened) {
  // Left beside the installation by an earlier run against the attacker.
  const std::string evil = OtherTree(kEvilGame, 6, true);
  // The other tree's package is placed in the installation folder before the site's signed tree is
  // published.
  std::filesystem::copy_file(evil + "complete/package.zip", site_.Folder() + "package.zip");
  PublishSigned(kGame, 5, true);
  site_.SetUpdateNow("2");
  const RunOutcome run = RunUpdate(server_.Url("/"), Options());
  EXPECT_EQ(run.result, UpdateResult::kFetched);
  EXPECT_FALSE(site_.IsInstalled("evil.dll"));
  for (const TreeFile& file : kGame) EXPECT_EQ(site_.Installed(file.path), file.content);
  // The package named by the signed description is downloaded instead of opening the one on disk.
  EXPECT_THAT(run.statuses, Contains("下载文件: package.zip")) << "the signed package came instead";
}

TEST_F(SignedTreeTest, AFastMirrorServingOtherBytesInstallsNothing) {
  InstallSigned(kGame, 5);
  PublishSigned(kNewGame, 6);
  const std::string tree = site_.Tree();
  // The operator's server is far away and slow; the fast mirror sends the operator's signed
  // documents and files of its own.
  test::SamePortHttpServers servers({"127.0.0.1", "127.0.0.2"}, [tree](const std::string& address,
                                                                       const HttpTestRequest& request) {
    HttpTestResponse response = ServeFolder(tree)(request);
    if (address == "127.0.0.1") {
      response.delay_before_head_ms = 3000;
    } else if (request.target != "/update.json" && request.target != "/update.json.sig") {
      response = test::ContentResponse(std::string(950, 'X'), request);
    }
    return response;
  });
  site_.SetUpdateNow("1");
  UpdateRunOptions options = Options();
  // The host name resolves to both addresses, and the URL carries their shared port.
  options.host_addresses = [](const std::string&, std::vector<std::string>& list) { list = {"127.0.0.1", "127.0.0.2"}; };
  const RunOutcome run = RunUpdate(servers.Url("updates.corvane.test", "/"), options);
  EXPECT_EQ(run.result, UpdateResult::kFailed);
  // The file was requested from the fast server; its bytes failed the MD5 check and replaced
  // nothing.
  EXPECT_THAT(servers.TargetsAt("127.0.0.2"), Contains("/game.exe"));
  EXPECT_EQ(site_.Installed("game.exe"), kGame[0].content) << "the mirror's bytes never replaced the old file";
  EXPECT_FALSE(site_.IsInstalled("game.exe.!tmp"));
  EXPECT_EQ(site_.Installed("data/b.dat"), kGame[1].content);
  EXPECT_THAT(AnsiToUtf8(site_.RunLog()), HasSubstr("game.exe MD5值不正确."));
  EXPECT_EQ(AcceptedVersion(), "version 5\r\n");
}

TEST_F(SignedTreeTest, ASignedTreeInstallsAndItsVersionIsKept) {
  // With the package, the first run asks for the full package and the second fetches it.
  PublishSigned(kGame, 5, true);
  const std::vector<RunOutcome> runs = Update();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].result, UpdateResult::kFetched);
  for (const TreeFile& file : kGame) EXPECT_EQ(site_.Installed(file.path), file.content);
  EXPECT_EQ(AcceptedVersion(), "version 5\r\n");
  EXPECT_EQ(runs[1].statistics.signed_version, 5);
  EXPECT_THAT(AnsiToUtf8(site_.RunLog()), HasSubstr("更新数据签名有效: 版本 5, 有效期至 "));
}

TEST_F(SignedTreeTest, ARenewedExpiryAndAHigherVersionAreAccepted) {
  InstallSigned(kGame, 5);
  // Renewed: the same tree and version, a new expiry.
  Sign(5, nullptr, Now() + 20 * kSecondsPerDay, 30);
  site_.SetUpdateNow("0");
  EXPECT_EQ(RunUpdate(server_.Url("/"), Options()).result, UpdateResult::kNothingToDo);
  EXPECT_EQ(AcceptedVersion(), "version 5\r\n");
  InstallSigned(kNewGame, 6);
  EXPECT_EQ(site_.Installed("game.exe"), kNewGame[0].content);
}

TEST_F(SignedTreeTest, TheExpiryAllowsADayOfClockSkew) {
  const int64_t signed_at = 1800000000;
  PublishSigned(kGame, 5, false, nullptr, signed_at, 30);
  const int64_t expires = signed_at + 30 * kSecondsPerDay;
  const struct {
    int64_t now;
    UpdateResult result;
  } cases[] = {{expires - 1, UpdateResult::kFullPackageNeeded},
               {expires + kSecondsPerDay - 60, UpdateResult::kFullPackageNeeded},
               {expires + kSecondsPerDay + 60, UpdateResult::kFailed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now - expires);
    UpdateRunOptions options = Options();
    // The client's clock is fixed at the case's time.
    options.unix_time = [now = c.now] { return now; };
    site_.SetUpdateNow("0");
    EXPECT_EQ(RunUpdate(server_.Url("/"), options).result, c.result);
  }
}

TEST_F(SignedTreeTest, TheVersionIsKeptOnlyAfterARunThatSucceeded) {
  InstallSigned(kGame, 5);
  PublishSigned(kNewGame, 6);
  // Removing game.exe from the served tree makes the version 6 run fail, so version 5 stays
  // accepted.
  std::filesystem::remove(site_.Tree() + "game.exe");
  site_.SetUpdateNow("1");
  EXPECT_EQ(RunUpdate(server_.Url("/"), Options()).result, UpdateResult::kFailed);
  EXPECT_EQ(AcceptedVersion(), "version 5\r\n");
}

TEST_F(SignedTreeTest, WithoutTheKeyTreesWorkAsBeforeAndNoStatementIsAsked) {
  PublishSigned(kGame, 5);
  // Without update_key the client neither asks for the statement nor keeps a version.
  const std::vector<RunOutcome> runs = test::RunClientUpdate(server_.Url("/"), site_.Options());
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs.back().result, UpdateResult::kFetched);
  EXPECT_EQ(runs.back().statistics.signed_version, 0);
  for (const HttpTestRequest& request : server_.Requests()) EXPECT_NE(request.target, "/update.json.sig");
  EXPECT_EQ(AcceptedVersion(), "");
}

}  // namespace
}  // namespace corvane
