/*
 * Turns manifest JSON into entries. ReadManifestEntry reads one object's four keys, SizeOf turns a
 * JSON number into a clamped 64-bit size, and IsAcceptedManifest judges a root by its first
 * element alone.
 */
#include "update/manifest_entry.h"

#include <cmath>
#include <limits>

#include "json/json_list.h"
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

// Truncates toward zero, so 12.9 gives 12 and -3.7 gives -3. NaN or a value that is not a number
// gives 0. Anything at or beyond plus or minus 2^63, infinities included, clamps to the int64
// limits, so the cast never receives a value out of range.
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

// Only the first element is looked at; later entries are not checked here.
bool IsAcceptedManifest(const TJsonBase* root) {
  if (!root || root->KindOf() != JsonKind::jsList || root->ElementCount() < 1) return false;
  const TJsonBase* first = root->ElementAt(0);
  if (!first || first->KindOf() != JsonKind::jsObject) return false;
  // A "File" of another kind is refused here rather than raised: the fetch just fails.
  const TJsonBase* file = static_cast<const TJsonObject*>(first)->ValueByName("File");
  return file && file->KindOf() == JsonKind::jsString && !static_cast<const TJsonString*>(file)->Value().empty();
}

}  // namespace corvane
