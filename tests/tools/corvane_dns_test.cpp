/*
 * Runs the tool's dns subcommand against a local DnsTestServer whose reply depends on the record
 * type asked for. The tests check the result and record lines printed, the type carried by the
 * single query the server received, and that argument errors exit 2 before any query is sent.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/probe/case_name.h"
#include "support/dns_message_builder.h"
#include "support/dns_test_server.h"
#include "support/temp_folder.h"
#include "tools/run_tool.h"

namespace corvane {
namespace {

using test::AddressData;
using test::AnswerTo;
using test::DnsTestReply;
using test::DnsTestServer;
using test::NameData;
using test::RunTool;
using test::TempFolder;
using test::ToolRun;
using ::testing::HasSubstr;

// The type asked for: the question's last four bytes are its type and class.
uint16_t QueryType(const std::vector<uint8_t>& query) {
  // The type is the two big-endian bytes just before the class: a query ending in 00 05 00 01
  // gives 5. A query shorter than 4 bytes gives 0.
  return query.size() < 4 ? 0 : static_cast<uint16_t>(query[query.size() - 4] << 8 | query[query.size() - 3]);
}

// Type A gets two address records and type CNAME one name record. Every other type gets a reply
// with flags 0x8183 and no records.
std::vector<DnsTestReply> Answer(const std::vector<uint8_t>& query) {
  switch (QueryType(query)) {
    case test::kDnsTypeA:
      return {{AnswerTo(query, 2).Record(1, AddressData(1, 2, 3, 4)).Record(1, AddressData(5, 6, 7, 8)).Bytes()}};
    case test::kDnsTypeCname:
      return {{AnswerTo(query, 1).Record(5, NameData("cdn.example")).Bytes()}};
    default:
      return {{AnswerTo(query, 0, 0x8183).Bytes()}};  // name error
  }
}

// options are added after --port. asked_type is the type the server must see in the one query it
// receives.
struct DnsRunCase {
  const char* label;
  std::vector<std::string> options;
  uint16_t asked_type;
  std::string out;
};

class CorvaneDns : public ::testing::TestWithParam<DnsRunCase> {};

// Exactly one query must reach the server: the tool asks once and does not repeat the question.
TEST_P(CorvaneDns, PrintsResultAndRecords) {
  TempFolder dir;
  DnsTestServer server(Answer);
  std::vector<std::string> arguments = {"dns", "127.0.0.1", "update.example", "--port", std::to_string(server.Port())};
  arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
  const ToolRun run = RunTool(arguments, dir.Path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, GetParam().out);
  ASSERT_EQ(server.Queries().size(), 1u);
  EXPECT_EQ(QueryType(server.Queries()[0]), GetParam().asked_type);
}

// The type name is accepted in lower case ("cname") and upper case ("TXT"). The TXT case gets the
// no-record reply, which still prints "answered" but no record lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorvaneDns,
    ::testing::Values(DnsRunCase{"addresses by default", {}, 1, "result\t1\tanswered\nrecord\t1.2.3.4\nrecord\t5.6.7.8\n"},
                      DnsRunCase{"type by name", {"--type", "cname"}, 5, "result\t1\tanswered\nrecord\tcdn.example\n"},
                      DnsRunCase{"type by number", {"--type", "5"}, 5, "result\t1\tanswered\nrecord\tcdn.example\n"},
                      DnsRunCase{"answer without records", {"--type", "TXT"}, 16, "result\t1\tanswered\n"}),
    LabelName<DnsRunCase>);

struct DnsUsageCase {
  const char* label;
  std::vector<std::string> arguments;
  std::string message;
};

class CorvaneDnsUsage : public ::testing::TestWithParam<DnsUsageCase> {};

// "PORT" is replaced by the running server's port, so each case fails only for the reason it
// names. No query may reach the server in any case.
TEST_P(CorvaneDnsUsage, AsksNothing) {
  TempFolder dir;
  DnsTestServer server(Answer);
  std::vector<std::string> arguments = GetParam().arguments;
  for (std::string& argument : arguments) {
    if (argument == "PORT") argument = std::to_string(server.Port());
  }
  const ToolRun run = RunTool(arguments, dir.Path());
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_THAT(run.err, HasSubstr(GetParam().message));
  EXPECT_TRUE(server.Queries().empty());
}

// "localhost" is refused even though it names a loopback host: the server must be given as dotted
// IPv4. Ports 0 and 65536 both fall outside 1 to 65535.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorvaneDnsUsage,
    ::testing::Values(
        DnsUsageCase{"server by name", {"dns", "localhost", "update.example", "--port", "PORT"}, "dotted IPv4"},
        DnsUsageCase{"no host", {"dns", "127.0.0.1"}, "usage: corvane dns"},
        DnsUsageCase{"port zero", {"dns", "127.0.0.1", "update.example", "--port", "0"}, "--port"},
        DnsUsageCase{"port too large", {"dns", "127.0.0.1", "update.example", "--port", "65536"}, "--port"},
        DnsUsageCase{"port without value", {"dns", "127.0.0.1", "update.example", "--port"}, "needs a value"},
        DnsUsageCase{"unknown type", {"dns", "127.0.0.1", "update.example", "--port", "PORT", "--type", "AX"},
                     "unknown record type"}),
    LabelName<DnsUsageCase>);

}  // namespace
}  // namespace corvane
