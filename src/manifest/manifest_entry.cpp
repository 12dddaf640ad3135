#include "manifest/manifest_entry.h"

#include <cmath>
#include <limits>

#include "json/json_object.h"

namespace corvane {

TManifestEntry ReadManifestEntry(const TJsonBase& element) {
  const TJsonObject& object = *JsonAs<TJsonObject>(&element);
  TManifestEntry entry;
  entry.File = object.TextByName("File");
  entry.Hash = object.TextByName("Hash");
  entry.Size = SizeOf(object.ValueByName("Size"));
  entry.IsZip = object.FlagByName("IsZip");
  return entry;
}

int64_t SizeOf(const TJsonBase* value) {
  const TJsonNumber* number = JsonAs<TJsonNumber>(value);
  if (!number) return 0;
  const long double size = std::trunc(number->Value());
  constexpr long double kLimit = 9223372036854775808.0L;  // 2^63
  if (std::isnan(size)) return 0;
  if (size >= kLimit) return std::numeric_limits<int64_t>::max();
  if (size <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(size);
}

}  // namespace corvane
