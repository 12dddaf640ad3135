/*
 * Turns one resource record's data into text according to its type. DnsRecordText wraps the data
 * range in a RecordData reader, and TextByType picks the field layout and reads numbers, names and
 * length-prefixed strings through it. The reader's ok flag stays false after the first short read,
 * and at the end that flag decides whether any text is returned.
 */
#include "net/probe/dns_record_text.h"

#include "net/probe/dns_name.h"

namespace corvane {
namespace {

// Reads the fields of one record's data; every read stays inside the data, except that a name
// may continue through a pointer anywhere in the message. A failed read fails every later one.
class RecordData {
public:
  RecordData(std::span<const uint8_t> message, size_t start, size_t end)
      : message_(message), cursor_(start), end_(end) {}

  bool ok() const { return ok_; }
  bool AtEnd() const { return cursor_ >= end_; }

  uint32_t Number(size_t size) {
    if (!Has(size)) return 0;
    uint32_t value = 0;
    // Big-endian: the bytes 0x01 0x02 read with size 2 give 258.
    for (size_t i = 0; i < size; ++i) value = (value << 8) | message_[cursor_ + i];
    cursor_ += size;
    return value;
  }

  std::string Name() {
    if (!Has(1)) return {};
    DnsName name = ReadDnsName(message_, cursor_);
    // The cursor moves to the byte after the name as it sits in the record. ReadDnsName does not
    // know end_, so a name can leave the cursor past end_.
    cursor_ = name.next;
    return std::move(name.text);
  }

  std::string CharacterString() {
    if (!Has(1)) return {};
    const size_t length = message_[cursor_];
    // The length byte counts too: a length of 5 needs 6 bytes left before end_.
    if (!Has(1 + length)) return {};
    std::string text(reinterpret_cast<const char*>(message_.data() + cursor_ + 1), length);
    cursor_ += 1 + length;
    return text;
  }

private:
  bool Has(size_t size) {
    // cursor_ <= end_ is tested first so that end_ - cursor_ cannot wrap after a name has carried
    // the cursor beyond end_.
    ok_ = ok_ && cursor_ <= end_ && end_ - cursor_ >= size;
    return ok_;
  }

  std::span<const uint8_t> message_;
  size_t cursor_;
  size_t end_;
  bool ok_ = true;
};

std::string Decimal(uint32_t value) { return std::to_string(value); }
// Read as two's complement, so 0xFFFFFFFF prints as -1.
std::string SignedDecimal(uint32_t value) { return std::to_string(static_cast<int32_t>(value)); }

std::string AddressText(RecordData& data) {
  std::string text = Decimal(data.Number(1));
  for (int i = 0; i < 3; ++i) text += "." + Decimal(data.Number(1));
  return text;
}

std::string SoaText(RecordData& data) {
  std::string text = data.Name();
  text += "," + data.Name();
  for (int i = 0; i < 5; ++i) text += "," + SignedDecimal(data.Number(4));
  return text;
}

std::string ConcatenatedStrings(RecordData& data) {
  std::string text;
  while (data.ok() && !data.AtEnd()) text += data.CharacterString();
  return text;
}

std::string SrvText(RecordData& data) {
  std::string text;
  for (int i = 0; i < 3; ++i) text += Decimal(data.Number(2)) + ",";
  return text + "," + data.Name();
}

std::optional<std::string> TextByType(RecordData& data, uint16_t type) {
  switch (type) {
    case 1:
      return AddressText(data);
    case 2: case 3: case 4: case 5: case 7: case 8: case 9: case 12: case 19: case 22: case 23:
      return data.Name();
    case 6:
      return SoaText(data);
    case 13: {
      std::string text = data.CharacterString();
      return text + "," + data.CharacterString();
    }
    case 14: case 17: case 20: {
      std::string text = data.Name();
      return text + "," + data.Name();
    }
    case 15: case 18: case 21: case 36: {
      std::string text = Decimal(data.Number(2));
      return text + "," + data.Name();
    }
    case 16: case 99:
      return ConcatenatedStrings(data);
    case 26: {
      std::string text = Decimal(data.Number(2));
      text += "," + data.Name();
      return text + "," + data.Name();
    }
    case 27: {
      std::string text = data.Name();
      text += "," + data.Name();
      return text + "," + data.Name();
    }
    case 33:
      return SrvText(data);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> DnsRecordText(std::span<const uint8_t> message, uint16_t type, size_t data_start,
                                         size_t data_end) {
  RecordData data(message, data_start, data_end);
  std::optional<std::string> text = TextByType(data, type);
  // A short read anywhere discards the whole text, even when TextByType returned a partial string.
  if (!data.ok()) return std::nullopt;
  return text;
}

}  // namespace corvane
