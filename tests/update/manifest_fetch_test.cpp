// Finding an update server for the manifest: the candidates in order and the DNS fallback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/codepage.h"
#include "support/dns_message_builder.h"
#include "support/dns_test_server.h"
#include "support/http_test_responses.h"
#include "support/http_test_server.h"
#include "update/dns_servers.h"
#include "update/same_port_servers.h"
#include "update/update_run_fixture.h"

namespace corvane {
namespace {

using test::AddressData;
using test::AnswerTo;
using test::DnsTestReply;
using test::DnsTestServer;
using test::HttpTestRequest;
using test::HttpTestServer;
using test::RunOutcome;
using test::RunUpdate;
using test::UpdateSite;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Items are dotted IPv4 addresses with an optional port that defaults to 53, and spaces around
// items are dropped. "none" in any case gives an empty list. A trailing comma, a name, a part over
// 255 or with a leading zero, a port of 0, over 65535 or with trailing text refuses the whole
// text.
TEST(ParseDnsServers, DottedAddressesWithOptionalPortsOrNone) {
  using Servers = std::vector<DnsServerAddress>;
  struct Case {
    const char* text;
    std::optional<Servers> servers;
  };
  const Case cases[] = {
      {"127.0.0.1", Servers{{"127.0.0.1", 53}}},
      {" 127.0.0.1:5353 , 10.1.2.3 ", Servers{{"127.0.0.1", 5353}, {"10.1.2.3", 53}}},
      {"none", Servers{}},
      {" NONE ", Servers{}},
      {"", std::nullopt},
      {"127.0.0.1,", std::nullopt},
      {"localhost", std::nullopt},
      {"127.0.0.256", std::nullopt},
      {"127.0.0", std::nullopt},
      {"127.0.0.1.5", std::nullopt},
      {"127.0.0.1:0", std::nullopt},
      {"127.0.0.1:65536", std::nullopt},
      {"127.0.0.1:53x", std::nullopt},
      {"127.0.0.1:", std::nullopt},
      {"0127.0.0.1", std::nullopt},
      {"1,2", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDnsServers(c.text), c.servers) << c.text;
  std::string many;
  // Builds kMaxDnsServers + 1 addresses, one more than allowed, so the list must be refused.
  for (size_t i = 0; i <= kMaxDnsServers; ++i) many += (i ? "," : "") + std::string("127.0.0.1");
  EXPECT_EQ(ParseDnsServers(many), std::nullopt);
}

TEST(RunOptionsFor, LauncherDatGivesTheHostAndTheDnsServers) {
  struct Case {
    const char* dns_servers;
    std::optional<std::vector<DnsServerAddress>> servers;  // none: refused
  };
  // Empty DnsServers falls back to PublicDnsServers(), "none" leaves no DNS servers, and text that
  // does not parse refuses the options and names the key in problem.
  const Case cases[] = {
      {"", PublicDnsServers()},
      {"none", std::vector<DnsServerAddress>{}},
      {"127.0.0.1:5300", std::vector<DnsServerAddress>{{"127.0.0.1", 5300}}},
      {"eight.eight", std::nullopt},
  };
  for (const Case& c : cases) {
    LauncherSettings settings;
    settings.Domain = "updates.example";
    settings.DnsServers = c.dns_servers;
    std::string problem;
    const std::optional<UpdateRunOptions> options = RunOptionsFor("/games/x/", settings, problem);
    ASSERT_EQ(options.has_value(), c.servers.has_value()) << c.dns_servers;
    if (!options) {
      EXPECT_THAT(problem, ::testing::HasSubstr("DnsServers"));
      continue;
    }
    EXPECT_EQ(options->dns_servers, *c.servers) << c.dns_servers;
    EXPECT_EQ(options->host_name, "updates.example");
    EXPECT_EQ(options->launcher_folder, "/games/x/");
  }
}

// A one-entry manifest with a 32-digit hex digest; the runs below that get it expect nothing to
// do.
const std::string kManifest = R"([{"File":"a.dat","Hash":"0123456789abcdef0123456789abcdef","Size":0}])";

TEST(ManifestFetch, TheLastCandidateIsAskedFirstAndItsRefusalIsShown) {
  UpdateSite site;
  test::SamePortHttpServers servers({"127.0.0.2", "127.0.0.3"}, [](const std::string& address, const HttpTestRequest&) {
    if (address == "127.0.0.3") return test::TextResponse("no", 404, "Not Found");
    return test::TextResponse(kManifest);
  });
  const RunOutcome run = RunUpdate(servers.Url("127.0.0.9", "/"), site.Options({"127.0.0.2", "127.0.0.3"}));
  EXPECT_EQ(run.result, UpdateResult::kNothingToDo);
  ASSERT_GE(run.statuses.size(), 2u);
  // The head of the refusal, as the fetch reports it.
  EXPECT_THAT(run.statuses[1], ::testing::HasSubstr("Content-Length: 2\r\n"));
  EXPECT_THAT(servers.TargetsAt("127.0.0.3"), ElementsAre("/update.json"));
  EXPECT_THAT(servers.TargetsAt("127.0.0.2"), ElementsAre("/update.json"));
  // The first progress report counts one candidate asked of the two.
  EXPECT_EQ(run.total.front(), std::make_pair(1u, 2u));
  EXPECT_EQ(test::ReadFile(site.Folder() + "data/update.json"), kManifest);
}

TEST(ManifestFetch, AnAnswerThatIsNotAManifestLeavesAnEmptyStatusAndTheLocalCopyAlone) {
  UpdateSite site;
  site.Install("data/update.json", kManifest);
  HttpTestServer server([](const HttpTestRequest&) { return test::TextResponse("[]"); });
  // An empty list parses but is not a manifest, so the run fails with an empty status and the
  // installed copy stays.
  const RunOutcome run = RunUpdate(server.Url("/"), site.Options());
  EXPECT_EQ(run.result, UpdateResult::kFailed);
  EXPECT_THAT(run.statuses, Contains(""));
  EXPECT_EQ(site.Installed("data/update.json"), kManifest);
}

// A reply with no answer record, so this DNS server gives no address.
std::vector<DnsTestReply> NoAddress(const std::vector<uint8_t>& query) { return {{AnswerTo(query, 0).Bytes()}}; }

std::vector<DnsTestReply> Loopback(const std::vector<uint8_t>& query) {
  return {{AnswerTo(query, 1).Record(test::kDnsTypeA, AddressData(127, 0, 0, 1)).Bytes()}};
}

TEST(ManifestFetch, WhenTheSystemResolverFailsTheDnsServersAreAskedInTurn) {
  UpdateSite site;
  HttpTestServer server([](const HttpTestRequest&) { return test::TextResponse(kManifest); });
  DnsTestServer empty(NoAddress);
  DnsTestServer answering(Loopback);
  DnsTestServer unused(Loopback);
  // With no candidate addresses the host is resolved. The first DNS server returns nothing, the
  // second answers, and the third is never asked, since the turn stops at the first address found.
  UpdateRunOptions options = site.Options({});
  options.dns_servers = {{"127.0.0.1", empty.Port()}, {"127.0.0.1", answering.Port()}, {"127.0.0.1", unused.Port()}};
  const RunOutcome run = RunUpdate(server.Url("/"), options);
  EXPECT_EQ(run.result, UpdateResult::kNothingToDo);
  EXPECT_EQ(empty.Queries().size(), 1u);
  EXPECT_EQ(answering.Queries().size(), 1u);
  EXPECT_TRUE(unused.Queries().empty());
  EXPECT_EQ(server.RequestCount(), 1u);
}

TEST(ManifestFetch, ServersThatAllFailEndInTheNetworkFaultAfterTheDnsServers) {
  UpdateSite site;
  HttpTestServer server([](const HttpTestRequest&) { return test::TextResponse("down", 503, "Service Unavailable"); });
  DnsTestServer answering(Loopback);
  UpdateRunOptions options = site.Options();
  options.dns_servers = {{"127.0.0.1", answering.Port()}};
  const RunOutcome run = RunUpdate(server.Url("/"), options);
  EXPECT_EQ(run.result, UpdateResult::kFailed);
  // The system resolver's address, then the one from the DNS server.
  EXPECT_EQ(server.RequestCount(), 2u);
  EXPECT_EQ(answering.Queries().size(), 1u);
  ASSERT_FALSE(run.statuses.empty());
  // The network fault is shown only after every address has failed, as the last status.
  EXPECT_EQ(run.statuses.back(), "[网络故障]: 域名服务器故障，请稍候再试");
}

// A manifest that is wrong, or cannot be kept, is said to be so; the DNS servers are asked only
// when the answer was no manifest at all, since another server may have one.
TEST(ManifestFetch, AnInvalidOrUnstorableManifestSaysSoAndNeverTheNetworkFault) {
  // Each case must end with its own message, in the statuses and the run log, and never the DNS
  // fault. Only the deeply nested document, which fails to parse, counts as no manifest; it sends
  // one DNS query and a second request.
  const std::string h = "0123456789abcdef0123456789abcdef";
  struct Case {
    std::string name;
    std::string body;
    bool manifest_folder_taken;  // data/update.json is a folder, so nothing can be stored there
    std::string status;          // UTF-8
    size_t dns_queries;
  };
  const Case cases[] = {
      {"negative size", R"([{"File":"a.dat","Hash":")" + h + R"(","Size":-5}])", false,
       "更新列表无效: 第 1 项 (a.dat) 的大小为负数", 0},
      {"size beyond 64 bits", R"([{"File":"a.dat","Hash":")" + h + R"(","Size":1e19}])", false,
       "更新列表无效: 第 1 项 (a.dat) 的大小超出范围", 0},
      {"short digest", R"([{"File":"a.dat","Hash":"abc","Size":1}])", false,
       "更新列表无效: 第 1 项 (a.dat) 的 MD5 值不是 32 位十六进制数", 0},
      {"first element no object", R"([5])", false, "更新列表无效: 第 1 项不是对象", 0},
      {"File no string", R"([{"File":["a"]}])", false, "更新列表无效: 第 1 项的 \"File\" 不是字符串", 0},
      {"200000 lists deep", std::string(200000, '[') + std::string(200000, ']'), false,
       "更新列表无效: 不是 JSON 文档，或嵌套超过 512 层", 1},
      {"cannot be stored", kManifest, true, "无法保存更新列表 data\\update.json，请检查磁盘", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateSite site;
    // With data/update.json a folder, the fetched manifest has nowhere to be written.
    if (c.manifest_folder_taken) std::filesystem::create_directories(site.Folder() + "data/update.json");
    HttpTestServer server([&](const HttpTestRequest&) { return test::TextResponse(c.body); });
    DnsTestServer dns(Loopback);
    UpdateRunOptions options = site.Options();
    options.dns_servers = {{"127.0.0.1", dns.Port()}};
    const RunOutcome run = RunUpdate(server.Url("/"), options);
    EXPECT_EQ(run.result, UpdateResult::kFailed);
    ASSERT_FALSE(run.statuses.empty());
    EXPECT_EQ(run.statuses.back(), c.status);
    // The run log is converted to UTF-8 before the status, framed by a space and CRLF, is looked
    // for.
    EXPECT_THAT(AnsiToUtf8(site.RunLog()), HasSubstr(" " + c.status + "\r\n"));
    EXPECT_THAT(AnsiToUtf8(site.RunLog()), Not(HasSubstr("域名服务器故障")));
    EXPECT_EQ(dns.Queries().size(), c.dns_queries);
    // One request to the system resolver's address, plus one for each DNS answer.
    EXPECT_EQ(server.RequestCount(), 1 + c.dns_queries);
    // Where the folder was made, the path is a folder, so the missing-file check is skipped.
    if (!c.manifest_folder_taken) {
      EXPECT_FALSE(site.IsInstalled("data/update.json"));
    }
  }
}

}  // namespace
}  // namespace corvane
