#include "net/probe/dns_answer.h"

#include <optional>

#include "net/probe/dns_name.h"
#include "net/probe/dns_record_text.h"

namespace corvane {
namespace {

constexpr size_t kRecordFixedSize = 10;  // TYPE, CLASS, TTL, RDLENGTH
constexpr size_t kQuestionTailSize = 4;  // QTYPE, QCLASS

uint16_t Read16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

// Walks each question name label by label, so that label bytes of 0xC0 and above (8-bit host
// names) are taken as text, not as pointers.
size_t SkipQuestions(std::span<const uint8_t> datagram, uint16_t question_count) {
  size_t cursor = kDnsHeaderSize;
  for (uint16_t i = 0; i < question_count && cursor < datagram.size(); ++i) {
    cursor = ReadDnsName(datagram, cursor).next + kQuestionTailSize;
  }
  return cursor;
}

// Reads the records from cursor; stops at the first one that does not end inside the datagram.
void ReadAnswerRecords(std::span<const uint8_t> datagram, size_t cursor, uint16_t answer_count,
                       uint16_t query_type, std::vector<std::string>& results) {
  for (uint16_t i = 0; i < answer_count; ++i) {
    cursor = ReadDnsName(datagram, cursor).next;
    if (datagram.size() - cursor < kRecordFixedSize) return;
    const uint16_t type = Read16(datagram, cursor);
    const size_t data_length = Read16(datagram, cursor + 8);
    const size_t data_start = cursor + kRecordFixedSize;
    if (datagram.size() - data_start < data_length) return;
    cursor = data_start + data_length;
    if (type != query_type) continue;
    if (std::optional<std::string> text = DnsRecordText(datagram, type, data_start, cursor)) {
      results.push_back(std::move(*text));
    }
  }
}

}  // namespace

int ReadDnsAnswer(std::span<const uint8_t> datagram, uint16_t query_id, uint16_t query_type,
                  std::vector<std::string>& results) {
  if (datagram.size() < kDnsHeaderSize) return kDnsNoAnswer;
  results.clear();
  if (Read16(datagram, 0) != query_id) return kDnsNoAnswer;
  const uint16_t flags = Read16(datagram, 2);
  if ((flags & 0x000F) != 0) return kDnsAnswered;
  const size_t cursor = SkipQuestions(datagram, Read16(datagram, 4));
  const uint16_t answer_count = Read16(datagram, 6);
  if (cursor < datagram.size()) ReadAnswerRecords(datagram, cursor, answer_count, query_type, results);
  return kDnsAnswered;
}

}  // namespace corvane
