/*
 * Checks ReadDnsName, which reads a possibly compressed name starting at a position and returns
 * its dotted text and next, the offset just past the name's bytes at that position. Once a pointer
 * (a byte from 0xC0 up, plus one more) is followed, next stops after the pointer, not where the
 * pointed-to name ends. Damaged input yields the text read so far, with next clamped to the
 * message size. Pointer loops and overlong names are cut at kMaxDnsNamePointers and
 * kMaxDnsNameText.
 */
#include "net/probe/dns_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/probe/case_name.h"

namespace corvane {
namespace {

struct NameCase {
  const char* label;
  std::string message;
  size_t position;
  std::string text;
  // Expected offset after the name; for "start past the end" this is 3, the message size, not the
  // start of 9.
  size_t next;
};

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

class DnsNameReading : public ::testing::TestWithParam<NameCase> {};

TEST_P(DnsNameReading, ReadsTextAndEnd) {
  const std::vector<uint8_t> message = Bytes(GetParam().message);
  const DnsName name = ReadDnsName(message, GetParam().position);
  EXPECT_EQ(name.text, GetParam().text);
  EXPECT_EQ(name.next, GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DnsNameReading,
    ::testing::Values(
        NameCase{"plain", std::string("\3www\7example\3com\0", 17), 0, "www.example.com", 17},
        NameCase{"root", std::string("\0", 1), 0, "", 1},
        NameCase{"compressed", std::string("\7example\3com\0\3www\xC0\0", 19), 13, "www.example.com", 19},
        NameCase{"pointer first", std::string("\3com\0\xC0\0", 7), 5, "com", 7},
        NameCase{"two pointers", std::string("\3com\0\7example\xC0\0\3www\xC0\5", 21), 15, "www.example.com",
                 21},
        NameCase{"pointer to a root name", std::string("\0\3www\xC0\0", 7), 1, "www.", 7},
        NameCase{"pointer outside the message", std::string("\3www\xFF\xFF", 6), 0, "www.", 6},
        NameCase{"label past the end", std::string("\5ab", 3), 0, "ab", 3},
        NameCase{"pointer missing its second byte", std::string("\1a\xC0", 3), 0, "a", 3},
        NameCase{"pointer to itself", std::string("\xC0\0", 2), 0, "", 2},
        NameCase{"start past the end", std::string("\1a\0", 3), 9, "", 3},
        NameCase{"label bytes as they stand", std::string("\2\xb2\xe2\2c.\0", 7), 0, "\xb2\xe2.c.", 7}),
    LabelName<NameCase>);

TEST(DnsNameReading, PointerLoopEndsAfterTheBound) {
  // "a" then a pointer back to it: every pointer followed adds ".a".
  const std::vector<uint8_t> message = Bytes(std::string("\1a\xC0\0", 4));
  const DnsName name = ReadDnsName(message, 0);
  std::string expected = "a";
  for (int i = 0; i < kMaxDnsNamePointers; ++i) expected += ".a";
  EXPECT_EQ(name.text, expected);
  // next is 4 because the name's own bytes end after the first pointer, however many times it was
  // followed.
  EXPECT_EQ(name.next, 4u);
}

TEST(DnsNameReading, OverlongNameIsCutAtTheBoundButReadToItsEnd) {
  std::string message;
  // '\77' is octal for 63, so each of the six labels is 63 bytes, far more in total than
  // kMaxDnsNameText.
  for (int i = 0; i < 6; ++i) message += '\77' + std::string(63, 'a' + i);
  message += std::string("\0\xAA", 2);
  const DnsName name = ReadDnsName(Bytes(message), 0);
  EXPECT_EQ(name.text.size(), kMaxDnsNameText);
  EXPECT_EQ(name.text.substr(0, 5), "aaaaa");
  // The message is 6 × 64 + 2 = 386 bytes; next is 385, just past the terminating zero, so the
  // trailing 0xAA is not part of the name.
  EXPECT_EQ(name.next, message.size() - 1);
}

}  // namespace
}  // namespace corvane
