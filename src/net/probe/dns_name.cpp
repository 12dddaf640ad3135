/*
 * Turns a possibly compressed DNS name into dotted text and reports where the bytes after it
 * start. ReadDnsName walks length-prefixed labels with a cursor and follows pointers up to
 * kMaxDnsNamePointers times. AppendCapped keeps the text within kMaxDnsNameText, and
 * AppendSeparator places dots only between labels.
 */
#include "net/probe/dns_name.h"

#include <algorithm>

namespace corvane {
namespace {

// A length byte with both top bits set opens a two-byte pointer, and its low 14 bits give the
// message offset where the name goes on.
constexpr uint8_t kPointerMark = 0xC0;

void AppendCapped(std::string& text, std::span<const uint8_t> bytes) {
  // room drops to zero once the cap is reached, so labels are cut. For example, 250 characters of
  // text and a 10-byte label keep only 5 of its bytes.
  const size_t room = kMaxDnsNameText - std::min(text.size(), kMaxDnsNameText);
  text.append(reinterpret_cast<const char*>(bytes.data()), std::min(room, bytes.size()));
}

// A name reached through a pointer starts its own text, so only text read since the last pointer
// asks for a separator.
void AppendSeparator(std::string& text, size_t level_start) {
  static constexpr uint8_t kDot = '.';
  if (text.size() > level_start) AppendCapped(text, std::span<const uint8_t>(&kDot, 1));
}

}  // namespace

DnsName ReadDnsName(std::span<const uint8_t> message, size_t position) {
  DnsName name;
  size_t cursor = std::min(position, message.size());
  size_t level_start = 0;
  bool jumped = false;
  int pointers = 0;
  while (cursor < message.size()) {
    const uint8_t length = message[cursor++];
    if (length == 0) break;
    if (length >= kPointerMark) {
      if (cursor >= message.size()) break;  // the pointer's second byte is missing
      const size_t target = (static_cast<size_t>(length & 0x3F) << 8) | message[cursor++];
      // next is fixed at the first pointer, because in the record the name ends right after that
      // pointer's two bytes, wherever the chain leads.
      if (!jumped) name.next = cursor;
      jumped = true;
      if (pointers == kMaxDnsNamePointers) return name;
      ++pointers;
      AppendSeparator(name.text, level_start);
      level_start = name.text.size();
      cursor = target;
      continue;
    }
    AppendSeparator(name.text, level_start);
    const size_t end = std::min(cursor + length, message.size());
    AppendCapped(name.text, message.subspan(cursor, end - cursor));
    cursor = end;
    if (jumped && name.text.size() >= kMaxDnsNameText) return name;
  }
  if (!jumped) name.next = cursor;
  return name;
}

}  // namespace corvane
