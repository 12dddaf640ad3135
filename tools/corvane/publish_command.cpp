#include "corvane/publish_command.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "corvane/command_line.h"
#include "corvane/commands.h"
#include "corvane/printable_text.h"
#include "corvane/terminal_progress.h"
#include "platform/codepage.h"
#include "publish/publish_tree.h"

namespace corvane::tool {
namespace {

constexpr const char* kUsage =
    "usage: corvane publish SOURCE OUT [--zip-min BYTES] [--package]\n"
    "  SOURCE     the game folder to publish\n"
    "  OUT        a new or empty folder for the update tree; serve it at an update base address\n"
    "             that ends with \"/\", since the launcher asks for complete/ right after it\n"
    "  --zip-min  files of at least BYTES are published as File.zip when that is smaller (4096)\n"
    "  --package  also writes the full package complete/package.zip and complete/release.json\n";

constexpr size_t kProblemsShown = 50;

int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "corvane publish: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

// The first option that the command does not know, or nothing.
std::optional<std::string> UnknownOption(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--zip-min") {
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
  if (AnsiToUtf8(path) != utf8) return std::nullopt;
  return path;
}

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

void ReportSummary(const PublishResult& result, bool package) {
  std::printf("published %d files (archives: %d): %s of content, %s to fetch them all\n", result.files,
              result.archives, FormatBytes(static_cast<double>(result.source_bytes)).c_str(),
              FormatBytes(static_cast<double>(result.download_bytes)).c_str());
  if (package) {
    std::printf("full package: complete/package.zip, %s\n",
                FormatBytes(static_cast<double>(result.package_bytes)).c_str());
  }
}

int Publish(const std::string& source, const std::string& out, const PublishOptions& given) {
  const std::optional<std::string> source_path = ProgramPath(source);
  const std::optional<std::string> out_path = ProgramPath(out);
  if (!source_path || !out_path) {
    std::fprintf(stderr, "corvane publish: %s: code page 936 cannot write this path\n",
                 PrintableText(source_path ? out : source).c_str());
    return kExitFailed;
  }
  TerminalProgress progress;
  PublishOptions options = given;
  options.OnProgress = [&progress](const std::string& label, uint64_t done, uint64_t total) {
    progress.Update(PrintableText(label), done, total);
  };
  const PublishResult result = PublishTree(*source_path, *out_path, options);
  progress.Finish();
  if (!result.ok()) return ReportProblems(result);
  ReportSummary(result, options.package);
  return kExitOk;
}

}  // namespace

int RunPublishCommand(const std::vector<std::string>& args) {
  const CommandLine line(args, {"zip-min"});
  if (!line.ok()) return Usage(line.error());
  if (const std::optional<std::string> unknown = UnknownOption(args)) return Usage("unknown option " + *unknown);
  if (line.positional().size() != 2) return Usage("");
  PublishOptions options;
  options.package = line.Has("package");
  if (const std::optional<std::string> text = line.Value("zip-min")) {
    const std::optional<unsigned long long> bytes = ParseCount(*text);
    if (!bytes) return Usage("--zip-min takes a number of bytes");
    options.zip_min_bytes = *bytes;
  }
  return Publish(line.positional()[0], line.positional()[1], options);
}

}  // namespace corvane::tool
