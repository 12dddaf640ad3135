#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace corvane::test {

inline constexpr uint16_t kDnsTypeA = 1;
inline constexpr uint16_t kDnsTypeCname = 5;
// Owner name of the records that AnswerTo builds: a pointer to the question's name.
inline constexpr uint16_t kQuestionNameOffset = 12;

// Writes DNS messages byte by byte, so tests can also write malformed ones.
class DnsMessageBuilder {
public:
  DnsMessageBuilder& U8(uint8_t value);
  DnsMessageBuilder& U16(uint16_t value);
  DnsMessageBuilder& U32(uint32_t value);
  DnsMessageBuilder& Raw(std::initializer_list<uint8_t> bytes);
  DnsMessageBuilder& Raw(const std::vector<uint8_t>& bytes);
  DnsMessageBuilder& Text(std::string_view bytes);
  DnsMessageBuilder& Header(uint16_t id, uint16_t flags, uint16_t questions, uint16_t answers);
  // Labels of a dotted name and the closing zero byte.
  DnsMessageBuilder& Name(std::string_view dotted);
  DnsMessageBuilder& Pointer(uint16_t offset);
  DnsMessageBuilder& Question(std::string_view name, uint16_t type);
  // A record of class IN whose owner is the name at owner_offset.
  DnsMessageBuilder& Record(uint16_t type, const std::vector<uint8_t>& data,
                            uint16_t owner_offset = kQuestionNameOffset);

  size_t Size() const { return bytes_.size(); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
  std::vector<uint8_t> bytes_;
};

// Record data.
std::vector<uint8_t> AddressData(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
std::vector<uint8_t> NameData(std::string_view dotted);

// A response to query with the query's identifier, the given flags and answer count, and the
// query's question copied.
DnsMessageBuilder AnswerTo(const std::vector<uint8_t>& query, uint16_t answers, uint16_t flags = 0x8180);
uint16_t QueryId(const std::vector<uint8_t>& query);

}  // namespace corvane::test
