/*
 * Checks BuildDnsQuery, whose result tests false when the name cannot be encoded. Otherwise it
 * holds a 12-byte header, the name as length-prefixed labels ending in a zero byte, then a
 * two-byte type and class 1. The tests pin the header bytes and the encoding byte for byte,
 * including a trailing dot, the root name and non-ASCII labels. They also check that empty labels,
 * labels over 63 bytes and encodings over 255 bytes are rejected.
 */
#include "net/probe/dns_query.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::vector<uint8_t> NameBytes(const std::vector<uint8_t>& query) {
  // Drops the 12-byte header and the last 4 bytes (type and class), leaving only the encoded name.
  return std::vector<uint8_t>(query.begin() + 12, query.end() - 4);
}

TEST(DnsQuery, HeaderAskForOneRecursiveQuestion) {
  const auto query = BuildDnsQuery(0x1234, "ab.c", 1);
  ASSERT_TRUE(query);
  EXPECT_THAT(std::vector<uint8_t>(query->begin(), query->begin() + 12),
              ElementsAre(0x12, 0x34, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00));
  EXPECT_THAT(NameBytes(*query), ElementsAre(2, 'a', 'b', 1, 'c', 0));
  EXPECT_THAT(std::vector<uint8_t>(query->end() - 4, query->end()), ElementsAre(0x00, 0x01, 0x00, 0x01));
}

TEST(DnsQuery, FourteenCharacterNameWithOneDotMakesThirtyTwoBytes) {
  const auto query = BuildDnsQuery(7, "update.example", 1);
  ASSERT_TRUE(query);
  // 12 header bytes + 16 name bytes (1 + 6 + 1 + 7 + 1) + 4 type and class bytes = 32.
  EXPECT_EQ(query->size(), 32u);
}

TEST(DnsQuery, TypeGoesIntoTheQuestion) {
  const auto query = BuildDnsQuery(7, "x", 0x0102);
  ASSERT_TRUE(query);
  // The type is written high byte first, followed by class 1.
  EXPECT_THAT(std::vector<uint8_t>(query->end() - 4, query->end()), ElementsAre(0x01, 0x02, 0x00, 0x01));
}

struct NameCase {
  const char* name;
  std::vector<uint8_t> encoded;
};

class DnsQueryName : public ::testing::TestWithParam<NameCase> {};

TEST_P(DnsQueryName, EncodesLabelsByteForByte) {
  const auto query = BuildDnsQuery(1, GetParam().name, 1);
  ASSERT_TRUE(query);
  EXPECT_THAT(NameBytes(*query), ElementsAreArray(GetParam().encoded));
}

INSTANTIATE_TEST_SUITE_P(
    Names, DnsQueryName,
    ::testing::Values(NameCase{"ab.c", {2, 'a', 'b', 1, 'c', 0}},
                      NameCase{"ab.c.", {2, 'a', 'b', 1, 'c', 0}},
                      NameCase{"localhost", {9, 'l', 'o', 'c', 'a', 'l', 'h', 'o', 's', 't', 0}},
                      NameCase{"\xb2\xe2.cn", {2, 0xb2, 0xe2, 2, 'c', 'n', 0}},
                      NameCase{"", {0}}, NameCase{".", {0}}));

class DnsQueryUnencodable : public ::testing::TestWithParam<std::string> {};

TEST_P(DnsQueryUnencodable, GivesNoQuery) { EXPECT_FALSE(BuildDnsQuery(1, GetParam(), 1)); }

INSTANTIATE_TEST_SUITE_P(Names, DnsQueryUnencodable,
                         ::testing::Values("a..b", ".a", "a..", std::string(64, 'x') + ".com",
                                           std::string(300, 'x'),
                                           // 128 labels of one byte encode to 257 bytes
                                           [] {
                                             std::string name = "a";
                                             for (int i = 0; i < 127; ++i) name += ".a";
                                             return name;
                                           }()));

TEST(DnsQuery, LongestEncodableNameIsAccepted) {
  std::string name = std::string(63, 'x');
  for (int i = 0; i < 3; ++i) name += "." + std::string(63, 'x');
  // 63 + 63 + 63 + 61 = 250 label bytes, plus 4 length bytes and the final zero, make 255: the
  // largest encoding accepted.
  name.resize(253);  // 4 labels: 63 + 63 + 63 + 61 characters, 255 bytes encoded
  const auto query = BuildDnsQuery(1, name, 1);
  ASSERT_TRUE(query);
  EXPECT_EQ(NameBytes(*query).size(), 255u);
}

}  // namespace
}  // namespace corvane
