#pragma once

#include <cstdint>
#include <string>

#include "json/json_value.h"

namespace corvane {

// One entry of the manifest update.json. A missing key reads as empty, 0 or false.
struct TManifestEntry {
  std::string File;
  std::string Hash;
  // Bytes to download: the file, or its archive File + ".zip".
  int64_t Size = 0;
  bool IsZip = false;
};

// Reads an element of the manifest list. An element that is not an object, or a key of the wrong
// kind, raises EInvalidCast.
TManifestEntry ReadManifestEntry(const TJsonBase& element);
// The same into an entry whose strings keep their memory from one element to the next.
void ReadManifestEntry(const TJsonBase& element, TManifestEntry& into);

// A JSON number as a 64-bit size: cut toward zero, saturating at the limits of the type. A null
// value is 0; another kind raises EInvalidCast.
int64_t SizeOf(const TJsonBase* value);

}  // namespace corvane
