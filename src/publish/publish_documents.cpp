/*
 * Builds the two published JSON documents by hand: every code page 936 text goes through
 * AnsiToUtf8 and AppendJsonString, numbers through std::to_string and flags as true or false
 * literals, so the keys come out exactly in the order these lines write them.
 */
#include "publish/publish_documents.h"

#include "json/json_writer.h"
#include "platform/codepage.h"

namespace corvane {
namespace {

// A code page 936 text as a JSON string; converted text is always well-formed UTF-8.
std::string JsonText(std::string_view text) {
  std::string json;
  AppendJsonString(json, AnsiToUtf8(text));
  return json;
}

std::string EntryText(const TManifestEntry& entry) {
  return "{\"File\":" + JsonText(entry.File) + ",\"Hash\":" + JsonText(entry.Hash) +
         ",\"Size\":" + std::to_string(entry.Size) + ",\"IsZip\":" + (entry.IsZip ? "true" : "false") + "}";
}

}  // namespace

std::string ManifestText(const std::vector<TManifestEntry>& entries) {
  std::string text = "[\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    text += EntryText(entries[i]);
    // Three entries give "[\n{...},\n{...},\n{...}\n]\n": a comma ends every entry line but the
    // last, and an empty list gives "[\n]\n".
    text += i + 1 < entries.size() ? ",\n" : "\n";
  }
  return text + "]\n";
}

std::string ReleaseText(std::string_view file, std::string_view md5, int64_t size) {
  return "{\"File\":" + JsonText(file) + ",\"MD5\":" + JsonText(md5) + ",\"Size\":" + std::to_string(size) + "}\n";
}

}  // namespace corvane
