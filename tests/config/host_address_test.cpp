#include "platform/host_address.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/probe/case_name.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

// Names under the reserved ".invalid" domain never resolve.
struct HostCase {
  const char* label;
  std::string host;
  uint32_t value;
  std::string text;
  std::vector<std::string> list;
};

class HostAddress : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostAddress, ResolvesInEachForm) {
  const HostCase& c = GetParam();
  EXPECT_EQ(HostAddressValue(c.host), c.value);
  EXPECT_EQ(HostAddressText(c.host), c.text);
  // Seeded with "stale" because the expected lists lack it, which shows that HostAddressList
  // replaces the list rather than appending. Unresolved and empty hosts leave the list empty.
  std::vector<std::string> list = {"stale"};
  HostAddressList(c.host, list);
  EXPECT_EQ(list, c.list);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostAddress,
    ::testing::Values(HostCase{"dotted", "127.0.0.1", 0x0100007F, "127.0.0.1", {"127.0.0.1"}},
                      HostCase{"short dotted form kept as given", "127.1", 0x0100007F, "127.1", {"127.1"}},
                      HostCase{"high byte set", "10.1.2.200", 0xC802010A, "10.1.2.200", {"10.1.2.200"}},
                      HostCase{"host name", "localhost", 0x0100007F, "127.0.0.1", {"127.0.0.1"}},
                      HostCase{"unresolved name", "update.corvane.invalid", 0, "update.corvane.invalid", {}},
                      HostCase{"empty", "", 0, "", {}}),
    LabelName<HostCase>);

TEST(NetworkOrderValue, PutsTheFirstAddressByteLowest) {
  EXPECT_EQ(NetworkOrderValue(0x7F000001), 0x0100007Fu);
  EXPECT_EQ(NetworkOrderValue(0xC0000201), 0x010200C0u);
  // Applying the swap twice returns the input, so it is its own inverse.
  EXPECT_EQ(NetworkOrderValue(NetworkOrderValue(0x12345678)), 0x12345678u);
}

}  // namespace
}  // namespace corvane
