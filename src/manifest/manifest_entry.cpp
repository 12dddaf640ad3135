/*
 * Turns one object of the manifest list into a TManifestEntry. Text keys go through AssignText so
 * that a reused entry keeps its string buffers, and sizes are saturated to int64.
 */
#include "manifest/manifest_entry.h"

#include <cmath>
#include <limits>

#include "json/json_cesu8.h"
#include "json/json_object.h"
#include "json/json_typed_read.h"

namespace corvane {
namespace {

// TextOf into a string whose memory is used again: ASCII, the common case, is copied as it is.
void AssignText(const TJsonBase* value, std::string& into) {
  // A missing key gives a null text, which reads as the empty string.
  const TJsonString* text = JsonAs<TJsonString>(value);
  const std::string_view bytes = text ? text->Cesu8() : std::string_view();
  // ASCII bytes are the same in CESU-8 and the narrow encoding, so assign can reuse into's buffer
  // instead of building a new string.
  if (IsAsciiBytes(bytes)) {
    into.assign(bytes);
  } else {
    into = AnsiOfCesu8(bytes);
  }
}

}  // namespace

TManifestEntry ReadManifestEntry(const TJsonBase& element) {
  TManifestEntry entry;
  ReadManifestEntry(element, entry);
  return entry;
}

void ReadManifestEntry(const TJsonBase& element, TManifestEntry& into) {
  // The element is a reference, so the pointer is never null, and JsonAs either yields the object
  // or throws.
  const TJsonObject& object = *JsonAs<TJsonObject>(&element);
  AssignText(object.ValueByCesu8Name("File"), into.File);
  AssignText(object.ValueByCesu8Name("Hash"), into.Hash);
  into.Size = SizeOf(object.ValueByCesu8Name("Size"));
  into.IsZip = FlagOf(object.ValueByCesu8Name("IsZip"));
}

int64_t SizeOf(const TJsonBase* value) {
  const TJsonNumber* number = JsonAs<TJsonNumber>(value);
  if (!number) return 0;
  // The value is cut toward zero first: 12.9 becomes 12 and -0.5 becomes -0.
  const long double size = std::trunc(number->Value());
  // 2^63 is exactly representable as a long double, so a value of at least this size cannot fit
  // and saturates, as 1e30 does.
  constexpr long double kLimit = 9223372036854775808.0L;  // 2^63
  if (std::isnan(size)) return 0;
  if (size >= kLimit) return std::numeric_limits<int64_t>::max();
  // Exactly -2^63 also lands here, and it is int64's own minimum.
  if (size <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(size);
}

}  // namespace corvane
