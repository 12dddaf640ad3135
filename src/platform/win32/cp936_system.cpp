/*
 * Fills the code page 936 tables by asking the system converter for each single byte from 0x80 up
 * that is not a lead byte, and for each lead and trail pair. An entry is 0 when the system rejects
 * the bytes or gives anything other than exactly one UTF-16 unit.
 */
#include <windows.h>

#include "platform/cp936_tables.h"

namespace corvane {
namespace {

constexpr UINT kCodePage936 = 936;

// MB_ERR_INVALID_CHARS makes invalid bytes fail rather than become a replacement character, so
// they too give 0.
char16_t ConvertOne(const unsigned char* bytes, int length) {
  wchar_t out[4];
  const int made = ::MultiByteToWideChar(kCodePage936, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes),
                                         length, out, 4);
  return made == 1 ? static_cast<char16_t>(out[0]) : 0;
}

}  // namespace

void ReadCp936FromSystem(Cp936Tables& tables) {
  for (unsigned b = 0x80; b < 0x100; ++b) {
    // Bytes in the lead range start a two-byte character and are filled in the pair loop below.
    if (b >= kCp936FirstLead && b <= kCp936LastLead) continue;
    const unsigned char byte = static_cast<unsigned char>(b);
    tables.single[b] = ConvertOne(&byte, 1);
  }
  for (unsigned lead = kCp936FirstLead; lead <= kCp936LastLead; ++lead) {
    for (unsigned trail = kCp936FirstTrail; trail <= kCp936LastTrail; ++trail) {
      // Positions of bytes that are not trail bytes are skipped and keep whatever the tables
      // already held.
      if (!IsCp936TrailByte(trail)) continue;
      const unsigned char pair[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
      // Each lead byte has a row of kCp936TrailCount slots. For example, the first lead with the
      // first trail lands at index 0, and the next lead starts at kCp936TrailCount.
      tables.pairs[(lead - kCp936FirstLead) * kCp936TrailCount + (trail - kCp936FirstTrail)] = ConvertOne(pair, 2);
    }
  }
}

}  // namespace corvane
