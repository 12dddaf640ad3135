/*
 * Runs LookupWithResolvers against a row of local DnsTestServers, each answering through its own
 * responder, and counts the queries each one received. Resolvers are asked in list order. The loop
 * stops at the first answer that supplies an address. Silent and NXDOMAIN resolvers are asked once
 * each and then passed over. When the results list already holds entries, the call ends after the
 * first resolver.
 */
#include "net/probe/dns_resolver_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "support/dns_message_builder.h"
#include "support/dns_test_server.h"

namespace corvane {
namespace {

using test::AddressData;
using test::AnswerTo;
using test::DnsResponder;
using test::DnsTestReply;
using test::DnsTestServer;
using test::DnsTestServerOptions;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sends no reply, so the lookup waits out its full answer_wait_ms before moving on.
DnsResponder Silent() {
  return [](const auto&) { return std::vector<DnsTestReply>{}; };
}

// An answer with no records and response code 3 (NXDOMAIN).
DnsResponder NxDomain() {
  return [](const auto& q) { return std::vector<DnsTestReply>{{AnswerTo(q, 0, 0x8183).Bytes()}}; };
}

// One A record, 10.0.0.last, so each resolver's answer can be told apart.
DnsResponder Address(uint8_t last) {
  return [last](const auto& q) {
    return std::vector<DnsTestReply>{{AnswerTo(q, 1).Record(1, AddressData(10, 0, 0, last)).Bytes()}};
  };
}

// Resolvers on 127.0.0.1, 127.0.0.2, ... that share one port, as public resolvers share port 53.
class ResolverRow {
public:
  explicit ResolverRow(const std::vector<DnsResponder>& responders) {
    for (size_t i = 0; i < responders.size(); ++i) {
      addresses_.push_back("127.0.0." + std::to_string(i + 1));
      // The first server binds port 0 so the system picks one; every later server binds that same
      // port, so a single options.port reaches every address.
      const uint16_t port = servers_.empty() ? 0 : servers_[0]->Port();
      servers_.push_back(std::make_unique<DnsTestServer>(responders[i], DnsTestServerOptions{addresses_[i], port, ""}));
    }
    // resolvers_ is filled only after addresses_ stops growing, because push_back may move the
    // strings and leave earlier views dangling.
    for (const std::string& address : addresses_) resolvers_.push_back(address);
  }

  // The views point into addresses_, so they are valid only while the row lives.
  std::span<const std::string_view> Resolvers() const { return resolvers_; }
  size_t QueriesAt(size_t index) const { return servers_[index]->Queries().size(); }

  DnsLookupOptions Options(uint32_t wait_ms) const {
    DnsLookupOptions options;
    options.port = servers_[0]->Port();
    options.answer_wait_ms = wait_ms;
    return options;
  }

private:
  std::vector<std::string> addresses_;
  std::vector<std::string_view> resolvers_;
  std::vector<std::unique_ptr<DnsTestServer>> servers_;
};

// Bounds the wait at each silent resolver, keeping these tests short.
constexpr uint32_t kShortWaitMs = 100;

TEST(LookupWithResolvers, AsksInOrderUntilOneGivesAnAddress) {
  const ResolverRow row({Silent(), NxDomain(), Address(3), Address(4)});
  std::vector<std::string> results;
  LookupWithResolvers("update.example", results, row.Resolvers(), row.Options(kShortWaitMs));
  EXPECT_THAT(results, ElementsAre("10.0.0.3"));
  EXPECT_EQ(row.QueriesAt(0), 1u);
  EXPECT_EQ(row.QueriesAt(1), 1u);
  EXPECT_EQ(row.QueriesAt(2), 1u);
  // The fourth resolver is never asked, because the third already supplied an address.
  EXPECT_EQ(row.QueriesAt(3), 0u);
}

TEST(LookupWithResolvers, AsksEveryResolverOnceWhenNoneHasAnAddress) {
  const ResolverRow row({NxDomain(), Silent(), NxDomain()});
  std::vector<std::string> results;
  LookupWithResolvers("update.example", results, row.Resolvers(), row.Options(kShortWaitMs));
  EXPECT_THAT(results, IsEmpty());
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(row.QueriesAt(i), 1u) << "resolver " << i;
}

TEST(LookupWithResolvers, EntriesAlreadyThereEndTheTrialAfterTheFirstResolver) {
  const ResolverRow row({Silent(), Address(2)});
  std::vector<std::string> results = {"earlier"};
  LookupWithResolvers("update.example", results, row.Resolvers(), row.Options(kShortWaitMs));
  EXPECT_THAT(results, ElementsAre("earlier"));
  // The second resolver is never asked, even though the first gave nothing.
  EXPECT_EQ(row.QueriesAt(1), 0u);
}

}  // namespace
}  // namespace corvane
