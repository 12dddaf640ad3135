/*
 * Parses the arguments of the publish command and then either builds an update tree from a game
 * folder, optionally signing it afterwards, or only signs an existing tree again.
 * RunPublishCommand checks in a fixed order: the CommandLine parse, options it does not know, the
 * signing options through SigningOf, and then the --resign branch. Each path given on the command
 * line is turned into a program path and refused when code page 936 cannot hold it. Publishing
 * reports progress through a TerminalProgress and stops on any problem; SignTree runs only after
 * PublishTree has succeeded.
 */
#include "corvane/publish_command.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>

#include "corvane/command_line.h"
#include "corvane/commands.h"
#include "corvane/printable_text.h"
#include "corvane/terminal_progress.h"
#include "platform/codepage.h"
#include "manifest/tree_statement.h"
#include "publish/publish_tree.h"
#include "publish/signing_key_file.h"
#include "publish/tree_signing.h"

namespace corvane::tool {
namespace {

constexpr const char* kUsage =
    "usage: corvane publish SOURCE OUT [--zip-min BYTES] [--package] [--sign KEYFILE [--expires DAYS] [--version N]]\n"
    "       corvane publish --resign OUT --sign KEYFILE [--expires DAYS] [--version N]\n"
    "  SOURCE     the game folder to publish\n"
    "  OUT        a new or empty folder for the update tree; serve it at an update base address\n"
    "             that ends with \"/\", since the launcher asks for complete/ right after it\n"
    "  --zip-min  files of at least BYTES are published as File.zip when that is smaller (4096)\n"
    "  --package  also writes the full package complete/package.zip and complete/release.json\n"
    "  --sign     writes the signed statement update.json.sig with the key of corvane keygen\n"
    "  --expires  the statement is valid for DAYS days (30); renew it before with --resign\n"
    "  --version  the tree's version, above every earlier one (default: the time in seconds; with\n"
    "             --resign the version of the statement it renews)\n"
    "  --resign   signs the tree in OUT again with a new expiry, leaving its files as they are\n";

// Caps the printed problems so that a tree with many faults does not flood standard error; the
// rest are only counted.
constexpr size_t kProblemsShown = 50;

// An empty problem prints just the usage text, as when the number of folders is wrong; callers
// return the result directly as the exit code.
int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "corvane publish: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

// The first option that the command does not know, or nothing.
std::optional<std::string> UnknownOption(const std::vector<std::string>& args) {
  // Options that take a value skip the word after them, so that a value beginning with "--" is not
  // reported as unknown; "--", "--package" and positional words pass.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--zip-min" || arg == "--sign" || arg == "--expires" || arg == "--version" || arg == "--resign") {
      ++i;
    } else if (arg.starts_with("--") && arg != "--" && arg != "--package") {
      return arg;
    }
  }
  return std::nullopt;
}

// The program path of a command-line path, or nothing when code page 936 cannot write it.
std::optional<std::string> ProgramPath(const std::string& utf8) {
  const std::string path = Utf8ToAnsi(utf8);
  // A character outside code page 936 does not survive the round trip, so any mismatch refuses the
  // path rather than letting a changed path name another file.
  if (AnsiToUtf8(path) != utf8) return std::nullopt;
  return path;
}

// For example, 53 problems print 50 lines and then "and 3 more problems". The run always ends with
// the note that nothing was published and returns kExitFailed.
int ReportProblems(const PublishResult& result) {
  for (size_t i = 0; i < result.problems.size() && i < kProblemsShown; ++i) {
    std::fprintf(stderr, "corvane publish: %s\n", PrintableText(result.problems[i]).c_str());
  }
  if (result.problems.size() > kProblemsShown) {
    std::fprintf(stderr, "corvane publish: and %zu more problems\n", result.problems.size() - kProblemsShown);
  }
  std::fputs("corvane publish: nothing was published\n", stderr);
  return kExitFailed;
}

// Sizes are converted to double only for FormatBytes; the package line appears only when --package
// was given.
void ReportSummary(const PublishResult& result, bool package) {
  std::printf("published %d files (archives: %d): %s of content, %s to fetch them all\n", result.files,
              result.archives, FormatBytes(static_cast<double>(result.source_bytes)).c_str(),
              FormatBytes(static_cast<double>(result.download_bytes)).c_str());
  if (package) {
    std::printf("full package: complete/package.zip, %s\n",
                FormatBytes(static_cast<double>(result.package_bytes)).c_str());
  }
}

// What the signing options ask for; problem set when they cannot be read.
struct SigningRequest {
  std::optional<TreeSigningOptions> options;  // nothing: no signing
  // Empty when the options are usable; a non-empty problem makes RunPublishCommand print it with
  // the usage text.
  std::string problem;
};

// Without --sign, a given --expires or --version is an error rather than ignored. The numbers are
// checked before the key file is read, so a bad number is reported without opening the key.
// Options not given keep the defaults of TreeSigningOptions.
SigningRequest SigningOf(const CommandLine& line) {
  SigningRequest request;
  const std::optional<std::string> key_path = line.Value("sign");
  if (!key_path) {
    if (line.Value("expires") || line.Value("version")) request.problem = "--expires and --version go with --sign";
    return request;
  }
  TreeSigningOptions options;
  if (const std::optional<std::string> text = line.Value("expires")) {
    const std::optional<unsigned long long> days = ParseCount(*text);
    if (!days || *days < 1 || *days > static_cast<unsigned long long>(kMaxExpiryDays)) {
      request.problem = "--expires takes 1 to " + std::to_string(kMaxExpiryDays) + " days";
      return request;
    }
    options.expiry_days = static_cast<int64_t>(*days);
  }
  if (const std::optional<std::string> text = line.Value("version")) {
    const std::optional<unsigned long long> version = ParseCount(*text);
    // The upper bound keeps the cast to int64_t lossless; 0 is refused as well.
    if (!version || *version < 1 || *version > static_cast<unsigned long long>(std::numeric_limits<int64_t>::max())) {
      request.problem = "--version takes a number from 1 to 2^63-1";
      return request;
    }
    options.version = static_cast<int64_t>(*version);
  }
  std::string problem;
  const std::optional<P256KeyPair> key = ReadSigningKey(Utf8ToAnsi(*key_path), problem);
  if (!key) {
    // The key path is made printable because it comes from the command line and is echoed into the
    // usage message.
    request.problem = PrintableText(*key_path) + ": " + problem;
    return request;
  }
  options.key = *key;
  // The current time in whole seconds since the epoch, passed to SignTree as options.now.
  options.now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                    .count();
  request.options = options;
  return request;
}

// On failure, prints the signing problem, says that no statement was written and returns
// kExitFailed. On success, prints the version and expiry that SignTree reports.
int Sign(const std::string& out_path, const TreeSigningOptions& options) {
  const TreeSigningResult signed_tree = SignTree(out_path, options);
  if (!signed_tree.ok()) {
    std::fprintf(stderr, "corvane publish: %s; no statement was written\n", PrintableText(signed_tree.problem).c_str());
    return kExitFailed;
  }
  std::printf("signed: update.json.sig, version %lld, valid until %s\n", static_cast<long long>(signed_tree.version),
              UtcText(signed_tree.expires).c_str());
  return kExitOk;
}

int Publish(const std::string& source, const std::string& out, const PublishOptions& given,
            const std::optional<TreeSigningOptions>& signing) {
  const std::optional<std::string> source_path = ProgramPath(source);
  const std::optional<std::string> out_path = ProgramPath(out);
  // The message names the path that failed; when both fail, it names the source.
  if (!source_path || !out_path) {
    std::fprintf(stderr, "corvane publish: %s: code page 936 cannot write this path\n",
                 PrintableText(source_path ? out : source).c_str());
    return kExitFailed;
  }
  TerminalProgress progress;
  PublishOptions options = given;
  // The callback captures progress by reference, so it may only be called while PublishTree runs
  // inside this function.
  options.OnProgress = [&progress](const std::string& label, uint64_t done, uint64_t total) {
    progress.Update(PrintableText(label), done, total);
  };
  const PublishResult result = PublishTree(*source_path, *out_path, options);
  // Ends the bar's line before any problem or summary is printed, so that they start on their own
  // line.
  progress.Finish();
  if (!result.ok()) return ReportProblems(result);
  ReportSummary(result, options.package);
  // Signing happens only after a tree was published without problems.
  return signing ? Sign(*out_path, *signing) : kExitOk;
}

int Resign(const std::string& out, const TreeSigningOptions& signing) {
  const std::optional<std::string> out_path = ProgramPath(out);
  if (!out_path) {
    std::fprintf(stderr, "corvane publish: %s: code page 936 cannot write this path\n", PrintableText(out).c_str());
    return kExitFailed;
  }
  return Sign(*out_path, signing);
}

}  // namespace

int RunPublishCommand(const std::vector<std::string>& args) {
  // The listed names are the options that take a value; "--package" is read as a flag through Has.
  const CommandLine line(args, {"zip-min", "sign", "expires", "version", "resign"});
  if (!line.ok()) return Usage(line.error());
  if (const std::optional<std::string> unknown = UnknownOption(args)) return Usage("unknown option " + *unknown);
  const SigningRequest signing = SigningOf(line);
  if (!signing.problem.empty()) return Usage(signing.problem);
  // --resign needs --sign and refuses folders, --package and --zip-min; its value is the tree's
  // folder.
  if (const std::optional<std::string> resign = line.Value("resign")) {
    if (!signing.options) return Usage("--resign needs --sign KEYFILE");
    if (!line.positional().empty() || line.Has("package") || line.Value("zip-min")) {
      return Usage("--resign takes only the tree's folder, --sign, --expires and --version");
    }
    return Resign(*resign, *signing.options);
  }
  // Exactly SOURCE and OUT; any other count prints only the usage text.
  if (line.positional().size() != 2) return Usage("");
  PublishOptions options;
  options.package = line.Has("package");
  if (const std::optional<std::string> text = line.Value("zip-min")) {
    // Any count is accepted, including 0; only text that ParseCount rejects is a usage error.
    const std::optional<unsigned long long> bytes = ParseCount(*text);
    if (!bytes) return Usage("--zip-min takes a number of bytes");
    options.zip_min_bytes = *bytes;
  }
  return Publish(line.positional()[0], line.positional()[1], options, signing.options);
}

}  // namespace corvane::tool
