/*
 * Runs TUDPDnsLookup::Lookup against a loopback DnsTestServer whose responder decides what comes
 * back and from where. It checks the return code, the results left behind, and the queries the
 * server saw. Replies can come from the server's own socket, from another port, or from another
 * loopback address. Only replies from the queried address and port are read, and foreign or
 * oversized ones neither end nor extend the wait. Failures to send give kDnsCannotSend and leave
 * results untouched: an unresolvable server, port zero, or a name that cannot be encoded.
 */
#include "net/probe/udp_dns_lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/probe/case_name.h"
#include "net/probe/dns_answer.h"
#include "support/dns_message_builder.h"
#include "support/dns_test_server.h"
#include "support/under_wine.h"

namespace corvane {
namespace {

using test::AddressData;
using test::AnswerTo;
using test::DnsMessageBuilder;
using test::DnsResponder;
using test::DnsTestReply;
using test::DnsTestServer;
using test::DnsTestServerOptions;
using test::NameData;
using ::testing::ElementsAre;
using Source = DnsTestReply::Source;

// Long enough for any answer that is coming; silence cases use the short one.
constexpr uint32_t kAnswerWaitMs = 5000;
// Used where no acceptable answer will come, so the test costs only this wait.
constexpr uint32_t kSilenceWaitMs = 100;

// wait_ms defaults to the long wait, for cases that expect an answer.
DnsLookupOptions Options(uint16_t port, uint32_t wait_ms = kAnswerWaitMs) {
  DnsLookupOptions options;
  options.port = port;
  options.answer_wait_ms = wait_ms;
  return options;
}

std::vector<uint8_t> TwoAddresses(const std::vector<uint8_t>& query) {
  return AnswerTo(query, 2).Record(1, AddressData(1, 2, 3, 4)).Record(1, AddressData(5, 6, 7, 8)).Bytes();
}

std::vector<uint8_t> SpoofedAddress(const std::vector<uint8_t>& query) {
  return AnswerTo(query, 1).Record(1, AddressData(6, 6, 6, 6)).Bytes();
}

struct LookupCase {
  const char* label;
  DnsResponder responder;
  uint32_t wait_ms;
  int code;
  std::vector<std::string> results;
  bool other_address = false;  // replies come from 127.0.0.2 too
};

class DnsLookupOverLoopback : public ::testing::TestWithParam<LookupCase> {};

TEST_P(DnsLookupOverLoopback, GivesCodeAndResults) {
  if (GetParam().other_address && test::UnderWine()) {
    GTEST_SKIP() << "Wine binds no loopback address but 127.0.0.1 (Windows binds all of 127.0.0.0/8)";
  }
  DnsTestServer server(GetParam().responder,
                       DnsTestServerOptions{"127.0.0.1", 0, GetParam().other_address ? "127.0.0.2" : ""});
  TUDPDnsLookup lookup(Options(server.Port(), GetParam().wait_ms));
  std::vector<std::string> results = {"stale"};
  EXPECT_EQ(lookup.Lookup("127.0.0.1", "update.example", results, 1), GetParam().code);
  EXPECT_EQ(results, GetParam().results);
  // Exactly one query is sent, even when the reply is silence or is rejected.
  EXPECT_EQ(server.Queries().size(), 1u);
}

std::vector<DnsTestReply> Reply(std::vector<uint8_t> bytes, Source source = Source::kServer) {
  return {DnsTestReply{std::move(bytes), source}};
}

std::vector<LookupCase> LookupCases() {
  return {
      {"two A records", [](const auto& q) { return Reply(TwoAddresses(q)); }, kAnswerWaitMs, kDnsAnswered,
       {"1.2.3.4", "5.6.7.8"}},
      {"CNAME before the A records",
       [](const auto& q) {
         return Reply(AnswerTo(q, 3).Record(5, NameData("cdn.example")).Record(1, AddressData(1, 2, 3, 4))
                          .Record(1, AddressData(5, 6, 7, 8)).Bytes());
       },
       kAnswerWaitMs, kDnsAnswered, {"1.2.3.4", "5.6.7.8"}},
      {"NXDOMAIN", [](const auto& q) { return Reply(AnswerTo(q, 0, 0x8183).Bytes()); }, kAnswerWaitMs,
       kDnsAnswered, {}},
      {"foreign identifier",
       [](const auto& q) {
         std::vector<uint8_t> bytes = TwoAddresses(q);
         // Flipping the low bit of the identifier's second byte makes it differ from the query's,
         // so the lookup returns kDnsNoAnswer with an emptied list.
         bytes[1] ^= 1;
         return Reply(bytes);
       },
       kAnswerWaitMs, kDnsNoAnswer, {}},
      {"eleven bytes",
       [](const auto& q) {
         std::vector<uint8_t> bytes = TwoAddresses(q);
         // Eleven bytes fall short of the 12-byte header; unlike the foreign identifier case,
         // "stale" survives.
         bytes.resize(11);
         return Reply(bytes);
       },
       kAnswerWaitMs, kDnsNoAnswer, {"stale"}},
      {"record running past the end",
       [](const auto& q) {
         std::vector<uint8_t> bytes = TwoAddresses(q);
         bytes.pop_back();
         return Reply(bytes);
       },
       kAnswerWaitMs, kDnsAnswered, {"1.2.3.4"}},
      {"owner name pointer loop",
       [](const auto& q) {
         DnsMessageBuilder answer = AnswerTo(q, 1);
         // Same construction as the owner-name case in the answer-reading tests: here is the
         // offset where the record begins.
         const uint16_t here = static_cast<uint16_t>(answer.Size());
         return Reply(answer.Record(1, AddressData(1, 2, 3, 4), here).Bytes());
       },
       kAnswerWaitMs, kDnsAnswered, {"1.2.3.4"}},
      {"datagram over 1024 bytes",
       [](const auto& q) {
         std::vector<uint8_t> bytes = TwoAddresses(q);
         // Zero padding past 1024 bytes makes the whole datagram unusable, although its first
         // bytes are a valid answer.
         bytes.resize(1100);
         return Reply(bytes);
       },
       kAnswerWaitMs, kDnsNoAnswer, {"stale"}},
      {"silence", [](const auto&) { return std::vector<DnsTestReply>{}; }, kSilenceWaitMs, kDnsNoAnswer,
       {"stale"}},
      {"answer from another port only",
       [](const auto& q) { return Reply(SpoofedAddress(q), Source::kOtherPort); }, kSilenceWaitMs, kDnsNoAnswer,
       {"stale"}},
      {"answer from another address only",
       [](const auto& q) { return Reply(SpoofedAddress(q), Source::kOtherAddress); }, kSilenceWaitMs, kDnsNoAnswer,
       {"stale"}, true},
      {"another port, then the server",
       [](const auto& q) {
         // The forged reply arrives first; the lookup must keep waiting and take the server's
         // reply that follows.
         return std::vector<DnsTestReply>{{SpoofedAddress(q), Source::kOtherPort}, {TwoAddresses(q), Source::kServer}};
       },
       kAnswerWaitMs, kDnsAnswered, {"1.2.3.4", "5.6.7.8"}},
      {"another address, then the server",
       [](const auto& q) {
         return std::vector<DnsTestReply>{{SpoofedAddress(q), Source::kOtherAddress},
                                          {TwoAddresses(q), Source::kServer}};
       },
       kAnswerWaitMs, kDnsAnswered, {"1.2.3.4", "5.6.7.8"}, true},
      {"oversized from another port, then the server",
       [](const auto& q) {
         // 2000 zero bytes from another port must not end the wait either.
         return std::vector<DnsTestReply>{{std::vector<uint8_t>(2000, 0), Source::kOtherPort},
                                          {TwoAddresses(q), Source::kServer}};
       },
       kAnswerWaitMs, kDnsAnswered, {"1.2.3.4", "5.6.7.8"}},
  };
}

INSTANTIATE_TEST_SUITE_P(Answers, DnsLookupOverLoopback, ::testing::ValuesIn(LookupCases()), LabelName<LookupCase>);

TEST(DnsLookup, SendsOneStandardQuery) {
  DnsTestServer server([](const auto& q) { return Reply(TwoAddresses(q)); });
  TUDPDnsLookup lookup(Options(server.Port()));
  std::vector<std::string> results;
  ASSERT_EQ(lookup.Lookup("127.0.0.1", "update.example", results, 1), kDnsAnswered);
  const std::vector<std::vector<uint8_t>> queries = server.Queries();
  ASSERT_EQ(queries.size(), 1u);
  const std::vector<uint8_t>& query = queries[0];
  // 12 header bytes + 16 bytes for "update.example" + 4 type and class bytes = 32.
  ASSERT_EQ(query.size(), 32u);
  // Only an upper bound on the identifier is checked.
  EXPECT_LE(test::QueryId(query), 32766);
  EXPECT_THAT(std::vector<uint8_t>(query.begin() + 2, query.begin() + 12),
              ElementsAre(0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00));
  EXPECT_EQ(std::vector<uint8_t>(query.begin() + 12, query.end() - 4), NameData("update.example"));
  EXPECT_THAT(std::vector<uint8_t>(query.end() - 4, query.end()), ElementsAre(0x00, 0x01, 0x00, 0x01));
}

TEST(DnsLookup, ServerMayBeAHostName) {
  DnsTestServer server([](const auto& q) { return Reply(TwoAddresses(q)); });
  TUDPDnsLookup lookup(Options(server.Port()));
  std::vector<std::string> results;
  // The server may be given by name; "localhost" is resolved before the query is sent.
  EXPECT_EQ(lookup.Lookup("localhost", "update.example", results, 1), kDnsAnswered);
  EXPECT_THAT(results, ElementsAre("1.2.3.4", "5.6.7.8"));
}

TEST(DnsLookup, ForeignAnswersDoNotStretchTheWait) {
  // Twenty forged answers, each of which restarts nothing: the lookup still ends when the wait does.
  DnsTestServer server(
      [](const auto& q) { return std::vector<DnsTestReply>(20, DnsTestReply{SpoofedAddress(q), Source::kOtherPort}); });
  // With a short wait, a lookup that restarted its timer on each forged reply would run far past
  // it.
  TUDPDnsLookup lookup(Options(server.Port(), kSilenceWaitMs));
  std::vector<std::string> results = {"stale"};
  EXPECT_EQ(lookup.Lookup("127.0.0.1", "update.example", results, 1), kDnsNoAnswer);
  EXPECT_THAT(results, ElementsAre("stale"));
}

struct SendFailureCase {
  const char* label;
  std::string server;
  std::string host_name;
  int port;  // -1 for the test server's
};

class DnsLookupSendFailure : public ::testing::TestWithParam<SendFailureCase> {};

TEST_P(DnsLookupSendFailure, GivesCannotSendAndLeavesResults) {
  DnsTestServer server([](const auto& q) { return Reply(TwoAddresses(q)); });
  // -1 selects the test server's port; any other value is used as given.
  const uint16_t port = GetParam().port < 0 ? server.Port() : static_cast<uint16_t>(GetParam().port);
  TUDPDnsLookup lookup(Options(port));
  std::vector<std::string> results = {"stale"};
  EXPECT_EQ(lookup.Lookup(GetParam().server, GetParam().host_name, results, 1), kDnsCannotSend);
  EXPECT_THAT(results, ElementsAre("stale"));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DnsLookupSendFailure,
    ::testing::Values(SendFailureCase{"unresolvable server", "", "update.example", -1},
                      SendFailureCase{"port zero", "127.0.0.1", "update.example", 0},
                      SendFailureCase{"name with an empty label", "127.0.0.1", "update..example", -1},
                      SendFailureCase{"label over 63 bytes", "127.0.0.1", std::string(64, 'x') + ".example", -1}),
    LabelName<SendFailureCase>);

}  // namespace
}  // namespace corvane
