// Reads arbitrary bytes as the signed statement beside a manifest, whole and in two pieces.
// Nothing may crash; both readings must agree, and a statement read must be written back as the
// very bytes it came from.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "manifest/tree_statement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string problem;
  const std::optional<corvane::TreeStatement> whole = corvane::ParseTreeStatement(text, problem);
  corvane::TreeStatementReader pieces;
  const size_t cut = size == 0 ? 0 : data[0] % size;
  pieces.Feed(text.substr(0, cut));
  pieces.Feed(text.substr(cut));
  const bool done = pieces.Finish() == corvane::TreeStatementReader::State::kDone;
  if (done != whole.has_value()) std::abort();
  if (!whole) {
    if (problem.empty()) std::abort();
    return 0;
  }
  if (text.size() > corvane::kMaxStatementBytes) std::abort();
  if (corvane::StatementSignedText(whole->fields) != whole->signed_text) std::abort();
  if (corvane::StatementText(whole->signed_text, whole->signature) != text) std::abort();
  return 0;
}
