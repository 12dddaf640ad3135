/*
 * Writes a new signing key to the one path given and prints only its public key on stdout, where a
 * script can capture it. Usage errors exit with kExitUsage; write failures exit with kExitFailed
 * and the reason.
 */
#include "corvane/keygen_command.h"

#include <cstdio>
#include <optional>

#include "corvane/command_line.h"
#include "corvane/commands.h"
#include "corvane/printable_text.h"
#include "platform/codepage.h"
#include "publish/signing_key_file.h"

namespace corvane::tool {

int RunKeygenCommand(const std::vector<std::string>& args) {
  const CommandLine line(args, {});
  // The args.size() check rules out extra switches, which CommandLine without value options would
  // accept and ignore.
  if (!line.ok() || line.positional().size() != 1 || args.size() != 1) {
    std::fputs("usage: corvane keygen KEYFILE\n"
               "  writes a new signing key for update trees to KEYFILE (never over an existing file),\n"
               "  readable by its owner only, and prints the public key as one line: put it in the\n"
               "  players' launcher.dat as [Main] UpdateKey=...\n",
               stderr);
    return kExitUsage;
  }
  const std::string& path = line.positional()[0];
  const std::string program_path = Utf8ToAnsi(path);
  std::string problem;
  const std::optional<std::string> public_key =
      AnsiToUtf8(program_path) == path ? WriteNewSigningKey(program_path, problem) : std::nullopt;
  if (!public_key) {
    if (problem.empty()) problem = "code page 936 cannot write this path";
    std::fprintf(stderr, "corvane keygen: %s: %s\n", PrintableText(path).c_str(), problem.c_str());
    return kExitFailed;
  }
  std::printf("%s\n", public_key->c_str());
  return kExitOk;
}

}  // namespace corvane::tool
