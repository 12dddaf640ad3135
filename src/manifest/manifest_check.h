#pragma once

#include <string>
#include <string_view>

#include "json/json_value.h"

namespace corvane {

// What a fetched or stored manifest is worth to a run.
enum class ManifestVerdict {
  kValid,
  kNotAManifest,  // no list of entries at all: another server may have a good one
  kMalformed,     // a list of entries with a bad one: the run ends on it
};

struct ManifestCheck {
  ManifestVerdict verdict = ManifestVerdict::kValid;
  std::string problem;  // what is wrong, for the player (code page 936); empty when valid
};

// The largest size an entry may declare: what a signed 64-bit file offset can hold.
inline constexpr long double kMaxEntrySize = 9223372036854775807.0L;

// Whether text is an MD5 digest as the manifest writes it: 32 hexadecimal digits, either case.
bool IsDigestText(std::string_view text);

// Checks every entry: each an object whose "File" and "Hash" are texts, "Size" a number from 0
// to kMaxEntrySize and "IsZip" a boolean where present, "Hash" 32 hexadecimal digits; the first
// "File" not empty. Missing keys other than "Hash" read as empty, 0 or false.
ManifestCheck CheckManifest(const TJsonBase* root);

}  // namespace corvane
