/*
 * Reads a whole stream or file into memory under the document size cap and passes the text to
 * ParseDocument.
 */
#include "json/json_streamed.h"

#include <optional>
#include <string>

#include "platform/fs.h"

namespace corvane {
namespace {

// The rest of the stream, or nothing when it is longer than max_bytes.
std::optional<std::string> ReadRest(std::istream& stream, size_t max_bytes) {
  constexpr size_t kChunk = 64 * 1024;
  std::string text;
  while (stream) {
    const size_t old_size = text.size();
    // Checked before each 64 KiB chunk, so reading stops soon after the cap is passed; a text of
    // exactly max_bytes still passes the final check.
    if (old_size > max_bytes) return std::nullopt;
    text.resize(old_size + kChunk);
    stream.read(text.data() + old_size, static_cast<std::streamsize>(kChunk));
    text.resize(old_size + static_cast<size_t>(stream.gcount()));
  }
  if (text.size() > max_bytes) return std::nullopt;
  return text;
}

}  // namespace

std::unique_ptr<TJsonBase> TJsonStreamed::ParseDocumentStream(std::istream* stream) {
  if (!stream) return nullptr;
  const std::optional<std::string> text = ReadRest(*stream, kMaxDocumentBytes);
  return text ? ParseDocument(*text) : nullptr;
}

std::unique_ptr<TJsonBase> TJsonStreamed::ParseDocumentFile(std::string_view path) {
  if (!FileExists(path)) return nullptr;
  const std::optional<std::string> text = ReadWholeFile(path, kMaxDocumentBytes);
  return text ? ParseDocument(*text) : nullptr;
}

}  // namespace corvane
