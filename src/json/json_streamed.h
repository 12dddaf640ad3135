#pragma once

#include <istream>
#include <memory>
#include <string_view>

#include "json/json_parser.h"

namespace corvane {

// Parsing from a stream or a file, with the rules of ParseDocument. Documents longer than
// kMaxDocumentBytes give null.
class TJsonStreamed : public TJson {
public:
  TJsonStreamed() = delete;

  // Every byte from the stream's current position to its end; no stream gives null.
  static std::unique_ptr<TJsonBase> ParseDocumentStream(std::istream* stream);
  // The whole file (a program path, code page 936); a missing file gives null.
  static std::unique_ptr<TJsonBase> ParseDocumentFile(std::string_view path);
};

}  // namespace corvane
