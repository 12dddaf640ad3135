#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "json/json_value.h"

namespace corvane {

// The lenient parser (optional commas, raw control bytes in strings, whatever follows the first
// value ignored). Holds class-level operations only.
class TJson {
public:
  TJson() = delete;

  // Containers nested deeper than this fail the document.
  static constexpr int32_t kMaxDepth = 512;
  // Longer documents are refused rather than read.
  static constexpr size_t kMaxDocumentBytes = size_t{64} << 20;
  // The tree below a document's root may take kTreeBytesPerTextByte bytes for each byte of its
  // text and kTreeBaseBytes besides. The values that need the most memory for their text, empty
  // strings, lists and objects of two bytes side by side in a list, take less than half of that
  // with the arena's blocks; more could only come from a fault of the parser.
  static constexpr size_t kTreeBytesPerTextByte = 96;
  static constexpr size_t kTreeBaseBytes = 64 * 1024;

  // The root value of any kind, or null when the text does not parse. The caller owns the root.
  static std::unique_ptr<TJsonBase> ParseDocument(std::string_view text);
};

}  // namespace corvane
