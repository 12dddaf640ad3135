/*
 * Feeds hand-built DNS response datagrams to ReadDnsAnswer and checks the code it returns and the
 * text list it leaves. DnsMessageBuilder writes the header, question and records. The helpers here
 * add big-endian numbers, length-prefixed strings and deliberately damaged messages. Every case
 * seeds the list with "stale", so the expected list shows whether the call cleared it. A foreign
 * identifier yields 253 with an empty list, while an eleven-byte datagram yields 253 and keeps
 * "stale". The cases also show that damaged or mismatched records are skipped while earlier good
 * ones are kept, and that an error response code gives no records at all.
 */
#include "net/probe/dns_answer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/probe/case_name.h"
#include "support/dns_message_builder.h"

namespace corvane {
namespace {

using test::AddressData;
using test::DnsMessageBuilder;
using test::kDnsTypeA;
using test::kDnsTypeCname;
using test::NameData;

// Identifier written into every built answer; the "foreign identifier" case uses kId + 1 to be
// rejected.
constexpr uint16_t kId = 0x4242;
// Flags of a successful response; the low four bits are the response code, which the NXDOMAIN and
// SERVFAIL cases set to 3 and 2.
constexpr uint16_t kResponse = 0x8180;

// A response header with one question for example.com.
DnsMessageBuilder Answer(uint16_t answers, uint16_t flags = kResponse, uint16_t type = kDnsTypeA) {
  DnsMessageBuilder message;
  // The answer count comes from the argument, not from the records appended later, so a case can
  // claim more records than it sends.
  message.Header(kId, flags, 1, answers).Question("example.com", type);
  return message;
}

// first is taken by value, so the caller's vector is untouched and the joined copy is returned.
std::vector<uint8_t> Concat(std::vector<uint8_t> first, const std::vector<uint8_t>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Most significant byte first, as DNS numbers are sent: 443 (0x01BB) becomes {0x01, 0xBB}.
std::vector<uint8_t> Number16(uint16_t value) { return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}; }

// High half then low half, so 0xFFFFFFFF becomes four 0xFF bytes, which the SOA case expects read
// back as -1.
std::vector<uint8_t> Number32(uint32_t value) { return Concat(Number16(value >> 16), Number16(value & 0xFFFF)); }

// Each text is preceded by its length byte: {"x86", "Linux"} gives 3 'x' '8' '6' 5 'L' 'i' 'n' 'u'
// 'x'.
std::vector<uint8_t> Strings(std::initializer_list<std::string_view> texts) {
  std::vector<uint8_t> bytes;
  for (const std::string_view text : texts) {
    bytes.push_back(static_cast<uint8_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  return bytes;
}

// code is the expected return of ReadDnsAnswer; results is the list expected afterwards.
struct AnswerCase {
  const char* label;
  std::vector<uint8_t> datagram;
  uint16_t query_type;
  int code;
  std::vector<std::string> results;
};

class DnsAnswerReading : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(DnsAnswerReading, GivesCodeAndRecords) {
  // Seeded so the expected list tells whether ReadDnsAnswer replaced or left the caller's
  // contents.
  std::vector<std::string> results = {"stale"};
  EXPECT_EQ(ReadDnsAnswer(GetParam().datagram, kId, GetParam().query_type, results), GetParam().code);
  EXPECT_EQ(results, GetParam().results);
}

// count must not exceed bytes.size(); the iterator arithmetic is not checked.
std::vector<uint8_t> FirstBytes(const std::vector<uint8_t>& bytes, size_t count) {
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

std::vector<uint8_t> RecordRunningPastTheEnd() {
  std::vector<uint8_t> bytes = Answer(2).Record(1, AddressData(1, 2, 3, 4)).Record(1, AddressData(5, 6, 7, 8)).Bytes();
  bytes.pop_back();
  return bytes;
}

std::vector<uint8_t> OwnerNamePointingAtItself() {
  DnsMessageBuilder message = Answer(1);
  const uint16_t here = static_cast<uint16_t>(message.Size());
  return message.Record(1, AddressData(1, 2, 3, 4), here).Bytes();
}

std::vector<uint8_t> CnamePointerLoop() {
  DnsMessageBuilder message = Answer(1, kResponse, kDnsTypeCname);
  // The record's data starts 12 bytes after the record does: a 2-byte compressed owner name, then
  // type, class, TTL and data length (2 + 2 + 4 + 2).
  const uint16_t data_start = static_cast<uint16_t>(message.Size() + 12);
  // The data is the label "a" followed by a pointer (top two bits set) back to that label, so
  // reading the name follows the same pointer again and again.
  return message.Record(kDnsTypeCname, {1, 'a', static_cast<uint8_t>(0xC0 | (data_start >> 8)),
                                        static_cast<uint8_t>(data_start & 0xFF)})
      .Bytes();
}

// One "a" plus sixteen ".a": the text the reader is expected to have built when it stops following
// the loop.
std::string LoopedName() {
  std::string name = "a";
  for (int i = 0; i < 16; ++i) name += ".a";
  return name;
}

// In each row, the third field is the queried type and the fourth the expected code; types use
// their standard numbers (1 A, 2 NS, 5 CNAME, 6 SOA, 12 PTR, 15 MX, 16 TXT, 28 AAAA, 33 SRV). The
// expected strings show how each type is rendered: fields joined by commas, TXT strings joined
// without separator, and SRV with an empty field between port and target.
std::vector<AnswerCase> AnswerCases() {
  const auto a1234 = AddressData(1, 2, 3, 4);
  const auto a5678 = AddressData(5, 6, 7, 8);
  return {
      {"two A records", Answer(2).Record(1, a1234).Record(1, a5678).Bytes(), 1, 1, {"1.2.3.4", "5.6.7.8"}},
      {"CNAME before the A records",
       Answer(3).Record(5, NameData("cdn.example.net")).Record(1, a1234).Record(1, a5678).Bytes(), 1, 1,
       {"1.2.3.4", "5.6.7.8"}},
      {"CNAME asked for", Answer(2).Record(5, NameData("cdn.example.net")).Record(1, a1234).Bytes(), 5, 1,
       {"cdn.example.net"}},
      {"NXDOMAIN", Answer(1, 0x8183).Record(1, a1234).Bytes(), 1, 1, {}},
      {"SERVFAIL", Answer(1, 0x8182).Record(1, a1234).Bytes(), 1, 1, {}},
      {"foreign identifier", DnsMessageBuilder().Header(kId + 1, kResponse, 1, 1).Question("example.com", 1)
                                 .Record(1, a1234).Bytes(), 1, 253, {}},
      {"eleven bytes", FirstBytes(Answer(1).Record(1, a1234).Bytes(), 11), 1, 253, {"stale"}},
      {"header only", DnsMessageBuilder().Header(kId, kResponse, 1, 1).Bytes(), 1, 1, {}},
      {"record running past the end", RecordRunningPastTheEnd(), 1, 1, {"1.2.3.4"}},
      {"more records counted than sent", Answer(5).Record(1, a1234).Bytes(), 1, 1, {"1.2.3.4"}},
      {"fixed fields cut short", Answer(1).Pointer(12).U16(1).U16(1).U8(0).Bytes(), 1, 1, {}},
      {"A record with three data bytes", Answer(2).Record(1, {1, 2, 3}).Record(1, a5678).Bytes(), 1, 1,
       {"5.6.7.8"}},
      {"records of another type", Answer(2).Record(1, a1234).Record(1, a5678).Bytes(), 28, 1, {}},
      {"no question", DnsMessageBuilder().Header(kId, kResponse, 0, 1).Record(1, a1234, 0x3FFF).Bytes(), 1, 1,
       {"1.2.3.4"}},
      {"two questions",
       DnsMessageBuilder().Header(kId, kResponse, 2, 1).Question("a.example", 1).Question("b.example", 1)
           .Record(1, a1234).Bytes(), 1, 1, {"1.2.3.4"}},
      {"question with bytes from C0 up",
       DnsMessageBuilder().Header(kId, kResponse, 1, 1).Question("\xb2\xe2\xca\xd4.cn", 1).Record(1, a1234)
           .Bytes(), 1, 1, {"1.2.3.4"}},
      {"owner name pointing at itself", OwnerNamePointingAtItself(), 1, 1, {"1.2.3.4"}},
      {"CNAME pointer loop", CnamePointerLoop(), 5, 1, {LoopedName()}},
      {"compressed CNAME", Answer(1, kResponse, 5).Record(5, Concat({3, 'w', 'w', 'w'}, {0xC0, 12})).Bytes(), 5, 1,
       {"www.example.com"}},
      {"NS", Answer(1).Record(2, NameData("ns1.example.com")).Bytes(), 2, 1, {"ns1.example.com"}},
      {"PTR", Answer(1).Record(12, NameData("host.example")).Bytes(), 12, 1, {"host.example"}},
      {"SOA",
       Answer(1).Record(6, Concat(Concat(NameData("ns.example"), NameData("admin.example")),
                                  Concat(Concat(Number32(2024010101), Number32(7200)),
                                         Concat(Concat(Number32(3600), Number32(0xFFFFFFFF)), Number32(300)))))
           .Bytes(),
       6, 1, {"ns.example,admin.example,2024010101,7200,3600,-1,300"}},
      {"HINFO", Answer(1).Record(13, Strings({"x86", "Linux"})).Bytes(), 13, 1, {"x86,Linux"}},
      {"HINFO string overrunning its record", Answer(1).Record(13, {3, 'x', '8', '6', 9, 'L'}).Bytes(), 13, 1, {}},
      {"MINFO", Answer(1).Record(14, Concat(NameData("a.b"), NameData("c.d"))).Bytes(), 14, 1, {"a.b,c.d"}},
      {"MX", Answer(1).Record(15, Concat(Number16(10), NameData("mail.example"))).Bytes(), 15, 1,
       {"10,mail.example"}},
      {"MX without its name", Answer(1).Record(15, Number16(10)).Bytes(), 15, 1, {}},
      {"MX with one byte", Answer(1).Record(15, {10}).Bytes(), 15, 1, {}},
      {"TXT", Answer(1).Record(16, Strings({"hello", " ", "world"})).Bytes(), 16, 1, {"hello world"}},
      {"empty TXT", Answer(1).Record(16, {}).Bytes(), 16, 1, {""}},
      {"SPF", Answer(1).Record(99, Strings({"v=spf1 -all"})).Bytes(), 99, 1, {"v=spf1 -all"}},
      {"PX", Answer(1).Record(26, Concat(Number16(5), Concat(NameData("a.b"), NameData("c.d")))).Bytes(), 26, 1,
       {"5,a.b,c.d"}},
      {"GPOS", Answer(1).Record(27, Concat(NameData("x"), Concat(NameData("y"), NameData("z")))).Bytes(), 27, 1,
       {"x,y,z"}},
      {"SRV",
       Answer(1).Record(33, Concat(Concat(Number16(1), Number16(2)), Concat(Number16(443), NameData("sip.example"))))
           .Bytes(),
       33, 1, {"1,2,443,,sip.example"}},
      {"AAAA has no text", Answer(1).Record(28, std::vector<uint8_t>(16, 1)).Bytes(), 28, 1, {}},
  };
}

// LabelName turns each label into a test name, e.g. "two A records" becomes "two_A_records".
INSTANTIATE_TEST_SUITE_P(Answers, DnsAnswerReading, ::testing::ValuesIn(AnswerCases()), LabelName<AnswerCase>);

TEST(DnsAnswerReading, ShortDatagramLeavesResultsAlone) {
  std::vector<std::string> results = {"kept"};
  // An empty datagram, like the eleven-byte case, is too short for a header, so results stay as
  // the caller left them.
  EXPECT_EQ(ReadDnsAnswer({}, kId, 1, results), kDnsNoAnswer);
  EXPECT_THAT(results, ::testing::ElementsAre("kept"));
}

}  // namespace
}  // namespace corvane
