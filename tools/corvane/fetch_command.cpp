/*
 * Fetches one document over HTTP with THttpGetDocument and writes it to standard output or to a
 * file. The arguments are checked first. Any fetch failure, including an EInflateError thrown by
 * Get, is reported on stderr with kExitFailed. A failed request also prints the server's answer
 * head through PrintErrorText.
 */
#include "corvane/fetch_command.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "corvane/command_line.h"
#include "corvane/commands.h"
#include "corvane/printable_text.h"
#include "net/http/http_get_document.h"
#include "platform/codepage.h"
#include "platform/fs.h"

namespace corvane::tool {
namespace {

constexpr const char* kUsage =
    "usage: corvane fetch URL [--address A] [--output FILE]\n"
    "  URL        an http:// address; redirects are followed\n"
    "  --address  connect to this host or dotted address instead of the URL's host\n"
    "  --output   write the document to FILE instead of standard output\n";

int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "corvane fetch: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

int Fail(const std::string& reason) {
  std::fprintf(stderr, "corvane fetch: %s\n", PrintableText(reason).c_str());
  return kExitFailed;
}

// The head of the server's unexpected answer, one header line per output line.
void PrintErrorText(const std::string& error_text) {
  std::string_view rest = error_text;
  while (!rest.empty()) {
    // Splits on CRLF and skips empty lines: "HTTP/1.1 404\r\nServer: x\r\n\r\n" prints "HTTP/1.1
    // 404" and "Server: x", then nothing for the blank line. A last segment with no CRLF is
    // printed before the break.
    const size_t end = rest.find("\r\n");
    const std::string_view line = rest.substr(0, end);
    if (!line.empty()) std::fprintf(stderr, "  %s\n", PrintableText(AnsiToUtf8(line)).c_str());
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 2);
  }
}

bool WriteDocument(const std::string& document, const std::optional<std::string>& output) {
  if (output) return ReplaceFileContent(Utf8ToAnsi(*output), document);
  // Both the byte count and fflush are checked, so a failing standard output makes the command
  // fail instead of exiting 0.
  return std::fwrite(document.data(), 1, document.size(), stdout) == document.size() && std::fflush(stdout) == 0;
}

}  // namespace

int RunFetchCommand(const std::vector<std::string>& args) {
  const CommandLine line(args, {"address", "output"});
  if (!line.ok()) return Usage(line.error());
  if (line.positional().size() != 1) return Usage("");
  const std::string url = Utf8ToAnsi(line.positional()[0]);
  const std::string address = Utf8ToAnsi(line.Value("address").value_or(""));
  THttpGetDocument fetch;
  bool fetched = false;
  try {
    fetched = fetch.Get(url, address);
  } catch (const EInflateError& error) {
    return Fail(error.what());
  }
  if (!fetched) {
    const int result = Fail(AnsiToUtf8(fetch.FailureReason()));
    PrintErrorText(fetch.ErrorText());
    return result;
  }
  // Read only after a successful fetch; the error message names the file, or "the document" for
  // standard output.
  const std::optional<std::string> output = line.Value("output");
  if (!WriteDocument(fetch.Document(), output)) return Fail("cannot write " + output.value_or("the document"));
  return kExitOk;
}

}  // namespace corvane::tool
