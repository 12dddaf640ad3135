#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/udp_socket.h"

#ifndef _WIN32
#include <arpa/inet.h>
#endif

namespace corvane {
namespace {

struct DottedCase {
  const char* text;
  std::optional<uint32_t> value;
};

// Our own reader, so the forms mean the same on every system.
constexpr DottedCase kDottedCases[] = {
    {"127.0.0.1", 0x7F000001u},
    {"255.255.255.255", 0xFFFFFFFFu},  // a valid address, not a failure
    {"0.0.0.0", 0u},
    {"0x7f.1", 0x7F000001u},           // the last part fills the bytes left
    {"127.1", 0x7F000001u},
    {"10.1.258", 0x0A010102u},
    {"2130706433", 0x7F000001u},
    {"017.0.0.1", 0x0F000001u},        // octal
    {"0X0A.0.0.1", 0x0A000001u},
    {"1.2.3.4 trailing words", 0x01020304u},
    {"1.2.3.4\tx", 0x01020304u},
    {"", std::nullopt},
    {"1.2.3.4.5", std::nullopt},
    {"256.0.0.1", std::nullopt},
    {"1.2.3.256", std::nullopt},
    {"1.2.65536", std::nullopt},
    {"4294967296", std::nullopt},
    {"08.1.1.1", std::nullopt},        // 8 is no octal digit
    {"0x", std::nullopt},
    {"1..2", std::nullopt},
    {"1.2.3.", std::nullopt},
    {".1.2.3", std::nullopt},
    {"1.2.3.4x", std::nullopt},
    {"host.example", std::nullopt},
    {" 1.2.3.4", std::nullopt},
    {"99999999999999999999", std::nullopt},
};

TEST(DottedIpv4, ReadsTheFormsOfTheSystemReader) {
  for (const DottedCase& c : kDottedCases) EXPECT_EQ(ParseDottedIpv4(c.text), c.value) << '"' << c.text << '"';
}

TEST(DottedIpv4, WritesFourDecimalParts) {
  EXPECT_EQ(DottedIpv4Text(0x7F000001u), "127.0.0.1");
  EXPECT_EQ(DottedIpv4Text(0xFFFFFFFFu), "255.255.255.255");
  EXPECT_EQ(DottedIpv4Text(0u), "0.0.0.0");
}

#ifndef _WIN32
// The reader was modelled on inet_aton; where the C library has it, both must agree.
TEST(DottedIpv4, AgreesWithInetAton) {
  for (const DottedCase& c : kDottedCases) {
    in_addr address{};
    const bool parsed = ::inet_aton(c.text, &address) != 0;
    ASSERT_EQ(ParseDottedIpv4(c.text).has_value(), parsed) << '"' << c.text << '"';
    if (parsed) {
      EXPECT_EQ(*ParseDottedIpv4(c.text), ntohl(address.s_addr)) << '"' << c.text << '"';
    }
  }
}
#endif

}  // namespace
}  // namespace corvane
