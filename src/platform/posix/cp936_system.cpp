/*
 * Fills the CP936 decoding tables through iconv. Each high single byte outside the lead range, and
 * each lead/trail pair whose trail is valid, is converted alone to one UTF-16 unit. A failed or
 * multi-unit conversion stores 0, and a missing converter leaves the tables untouched.
 */
#include <iconv.h>

#include "platform/cp936_tables.h"

namespace corvane {
namespace {

char16_t ConvertOne(iconv_t cd, const unsigned char* bytes, size_t length) {
  char in[2] = {static_cast<char>(bytes[0]), length > 1 ? static_cast<char>(bytes[1]) : '\0'};
  char out[8];
  char* in_ptr = in;
  char* out_ptr = out;
  size_t in_left = length, out_left = sizeof out;
  // Resets the converter's shift state so that no earlier character affects this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1) || in_left != 0 ||
      sizeof out - out_left != 2) {
    return 0;
  }
  // The output is UTF-16LE, so the first byte is the low one.
  return static_cast<char16_t>(static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8);
}

}  // namespace

void ReadCp936FromSystem(Cp936Tables& tables) {
  iconv_t cd = iconv_open("UTF-16LE", "CP936");
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  for (unsigned b = 0x80; b < 0x100; ++b) {
    if (b >= kCp936FirstLead && b <= kCp936LastLead) continue;
    const unsigned char byte = static_cast<unsigned char>(b);
    tables.single[b] = ConvertOne(cd, &byte, 1);
  }
  for (unsigned lead = kCp936FirstLead; lead <= kCp936LastLead; ++lead) {
    for (unsigned trail = kCp936FirstTrail; trail <= kCp936LastTrail; ++trail) {
      if (!IsCp936TrailByte(trail)) continue;
      const unsigned char pair[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
      // Pairs are stored one row per lead byte, each row kCp936TrailCount slots wide, counted from
      // the first lead and the first trail.
      tables.pairs[(lead - kCp936FirstLead) * kCp936TrailCount + (trail - kCp936FirstTrail)] = ConvertOne(cd, pair, 2);
    }
  }
  iconv_close(cd);
}

}  // namespace corvane
