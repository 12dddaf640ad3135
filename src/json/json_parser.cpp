/*
 * Skips a byte order mark, then reads with an arena capped in proportion to the text, turning
 * parse and allocation failures into null.
 */
#include "json/json_parser.h"

#include <new>

#include "json/json_parse_error.h"
#include "json/json_reader.h"

namespace corvane {

std::unique_ptr<TJsonBase> TJson::ParseDocument(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.size() > kMaxDocumentBytes) return nullptr;
  const size_t start = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  if (start == text.size()) return nullptr;
  try {
    // For 1000 bytes the cap is 65536 + 96000 = 161536 bytes.
    return JsonReader(text, start, kTreeBaseBytes + kTreeBytesPerTextByte * text.size()).ReadDocument();
  } catch (const EJsonParseError&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace corvane
