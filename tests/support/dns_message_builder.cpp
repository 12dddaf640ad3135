/*
 * Appends DNS message fields to a byte vector in network byte order, and each call returns the
 * builder so calls chain. Header, Question and Record are built from U8, U16 and U32, and Name
 * writes the bytes NameData produces. AnswerTo starts a response from a received query, reusing
 * its identifier and copying its question, so Record's default owner pointer lands on that name.
 */
#include "support/dns_message_builder.h"

#include <algorithm>
#include <stdexcept>

namespace corvane::test {

DnsMessageBuilder& DnsMessageBuilder::U8(uint8_t value) {
  bytes_.push_back(value);
  return *this;
}

DnsMessageBuilder& DnsMessageBuilder::U16(uint16_t value) {
  // The high byte goes first, since DNS fields are big-endian.
  return U8(static_cast<uint8_t>(value >> 8)).U8(static_cast<uint8_t>(value));
}

DnsMessageBuilder& DnsMessageBuilder::U32(uint32_t value) {
  return U16(static_cast<uint16_t>(value >> 16)).U16(static_cast<uint16_t>(value));
}

DnsMessageBuilder& DnsMessageBuilder::Raw(std::initializer_list<uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

DnsMessageBuilder& DnsMessageBuilder::Raw(const std::vector<uint8_t>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

DnsMessageBuilder& DnsMessageBuilder::Text(std::string_view bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

DnsMessageBuilder& DnsMessageBuilder::Header(uint16_t id, uint16_t flags, uint16_t questions, uint16_t answers) {
  // The authority and additional counts are always written as zero.
  return U16(id).U16(flags).U16(questions).U16(answers).U16(0).U16(0);
}

DnsMessageBuilder& DnsMessageBuilder::Name(std::string_view dotted) {
  Raw(NameData(dotted));
  return *this;
}

// The top two bits mark a compression pointer, and the offset must fit in the remaining 14 bits.
// For example, offset 12 gives 0xC00C.
DnsMessageBuilder& DnsMessageBuilder::Pointer(uint16_t offset) { return U16(static_cast<uint16_t>(0xC000 | offset)); }

DnsMessageBuilder& DnsMessageBuilder::Question(std::string_view name, uint16_t type) {
  // Class 1 is IN.
  return Name(name).U16(type).U16(1);
}

DnsMessageBuilder& DnsMessageBuilder::Record(uint16_t type, const std::vector<uint8_t>& data,
                                             uint16_t owner_offset) {
  // Each record gets a TTL of 60 seconds, followed by the 16-bit length of its data.
  Pointer(owner_offset).U16(type).U16(1).U32(60).U16(static_cast<uint16_t>(data.size()));
  return Raw(data);
}

std::vector<uint8_t> AddressData(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return {a, b, c, d}; }

std::vector<uint8_t> NameData(std::string_view dotted) {
  std::vector<uint8_t> bytes;
  while (!dotted.empty()) {
    // A label is the text up to the next dot, or the rest when there is none. For example, "a.bc"
    // becomes 1 'a' 2 'b' 'c' 0.
    const std::string_view label = dotted.substr(0, dotted.find('.'));
    bytes.push_back(static_cast<uint8_t>(label.size()));
    bytes.insert(bytes.end(), label.begin(), label.end());
    // min stops the last label, which has no dot, from removing past the end. A trailing dot adds
    // no empty label, and an empty name gives just the zero byte.
    dotted.remove_prefix(std::min(dotted.size(), label.size() + 1));
  }
  bytes.push_back(0);
  return bytes;
}

uint16_t QueryId(const std::vector<uint8_t>& query) {
  if (query.size() < 2) throw std::runtime_error("not a DNS query");
  // The identifier is the first two bytes, high byte first.
  return static_cast<uint16_t>((query[0] << 8) | query[1]);
}

DnsMessageBuilder AnswerTo(const std::vector<uint8_t>& query, uint16_t answers, uint16_t flags) {
  if (query.size() < 12) throw std::runtime_error("not a DNS query");
  DnsMessageBuilder answer;
  answer.Header(QueryId(query), flags, 1, answers);
  // Everything after the 12-byte header is copied, so the question name sits at offset 12, where
  // kQuestionNameOffset points. The question count is set to 1 whatever the query held.
  return answer.Raw(std::vector<uint8_t>(query.begin() + 12, query.end()));
}

}  // namespace corvane::test
