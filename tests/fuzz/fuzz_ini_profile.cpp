// Parses arbitrary bytes as an INI file, looks keys up and edits it; the text of an edited
// document must parse back to the value just written.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ini_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  corvane::IniDocument document(text);
  if (document.Text() != text) std::abort();
  const std::string section = size > 0 ? text.substr(0, size % 7) : "Main";
  const std::string key = size > 2 ? text.substr(1, size % 5) : "k";
  document.Find(section, key);
  document.Find("Main", "k");
  if (document.Set(section, key, "value")) {
    const corvane::IniDocument reread(document.Text());
    if (reread.Find(section, key) != "value") std::abort();
  }
  document.EraseSection("Main");
  document.Remove(section, key);
  return 0;
}
