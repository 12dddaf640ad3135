/*
 * Brings a game folder up to date without a window. RunUpdateCommand parses the arguments, finds
 * the folder and its launcher settings, and builds an UpdateJob for either the client or one zone
 * server from config.dat, which changes the base address and the record file. It then runs
 * RunUpdateSession, prints a summary and maps the outcome to an exit status. Failed runs that no
 * signal stopped also get hints on standard error.
 */
#include "corvane/update_command.h"

#include <cstdio>
#include <exception>
#include <limits>
#include <optional>

#include "config/server_list.h"
#include "config/settings.h"
#include "corvane/command_line.h"
#include "corvane/commands.h"
#include "corvane/printable_text.h"
#include "corvane/terminal_progress.h"
#include "corvane/update_session.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "update/run_log.h"
#include "manifest/tree_statement.h"
#include "manifest/update_addresses.h"

namespace corvane::tool {
namespace {

constexpr const char* kUsage =
    "usage: corvane update [DIR] [--zone ID] [--verbose]\n"
    "  DIR        the game folder with launcher.dat and gameclient.ini (default: this program's folder)\n"
    "  --zone     update the files of the server with this id in config.dat instead of the client\n"
    "  --verbose  print the run's own account on standard error as it goes: each update server\n"
    "             address that failed and why, the mirrors chosen, the log lines\n"
    "exit status: 0 up to date or updated, 1 the update failed, 2 bad usage,\n"
    "             128 + the signal number when SIGINT or SIGTERM stopped it (a later run resumes)\n";

int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "corvane update: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

// The run's debug output; it comes from the run's threads, and each line is one write.
void PrintRunAccount(const std::string& text) {
  std::fprintf(stderr, "corvane update: %s\n", PrintableText(AnsiToUtf8(text)).c_str());
}

int Fail(const std::string& problem) {
  std::fprintf(stderr, "corvane update: %s\n", PrintableText(problem).c_str());
  return kExitFailed;
}

// The first option that the command does not know, or nothing.
std::optional<std::string> UnknownOption(const std::vector<std::string>& args) {
  // Only --zone takes a value, and that value is skipped; --verbose and "--" are accepted.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--zone") {
      ++i;
    } else if (args[i].starts_with("--") && args[i] != "--" && args[i] != "--verbose") {
      return args[i];
    }
  }
  return std::nullopt;
}

// The folder as a program path ending with a separator; nothing when code page 936 cannot
// write it.
std::optional<std::string> GameFolder(const CommandLine& line) {
  // Without DIR, the program's own folder is used. Otherwise a separator is appended, so that file
  // names such as kLauncherDatName can be joined directly.
  if (line.positional().empty()) return ProgramFolder();
  const std::string& utf8 = line.positional()[0];
  std::string folder = Utf8ToAnsi(utf8);
  if (AnsiToUtf8(folder) != utf8) return std::nullopt;
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += kPathSeparator;
  return folder;
}

struct ZoneServer {
  int32_t id = 0;
  std::string patch_url;
};

// The server of that id in config.dat. Nothing, with problem and exit code set, otherwise.
std::optional<ZoneServer> FindZoneServer(const std::string& folder, int32_t id, std::string& problem, int& exit_code) {
  TServerList servers;
  const std::string path = folder + std::string(kConfigDatName);
  exit_code = kExitFailed;
  try {
    if (!servers.LoadServerList(path)) {
      problem = AnsiToUtf8(path) + " lists no server";
      return std::nullopt;
    }
  } catch (const std::exception& error) {
    problem = AnsiToUtf8(path) + ": " + AnsiToUtf8(error.what());
    return std::nullopt;
  }
  for (const ServerList* list : {&servers.Zones(), &servers.Recommended()}) {
    for (const std::unique_ptr<TServerInfo>& server : *list) {
      if (server->Id == id) return ZoneServer{id, server->PatchUrl};
    }
  }
  problem = "config.dat has no server with id " + std::to_string(id);
  exit_code = kExitUsage;
  return std::nullopt;
}

// A signal takes priority over the result, so an interrupted run is never reported as failed.
// Flushing makes the summary come out before the standard error lines that follow.
void PrintSummary(const UpdateSessionOutcome& outcome) {
  const char* state = "failed";
  if (outcome.signal != 0) {
    state = "interrupted";
  } else if (outcome.result == UpdateResult::kNothingToDo) {
    state = "up to date";
  } else if (outcome.result == UpdateResult::kFetched) {
    state = "updated";
  }
  std::printf("corvane update: %s: %d files fetched, %lld bytes (%s) in %.2f s\n", state, outcome.fetched.files_fetched,
              static_cast<long long>(outcome.fetched.bytes_fetched),
              FormatBytes(static_cast<double>(outcome.fetched.bytes_fetched)).c_str(), outcome.seconds);
  if (outcome.fetched.signed_version != 0) {
    std::printf("corvane update: signature checked: version %lld (not lower than any accepted before), valid until %s\n",
                static_cast<long long>(outcome.fetched.signed_version), UtcText(outcome.fetched.signed_expires).c_str());
  }
  std::fflush(stdout);
}

int ExitCode(const UpdateSessionOutcome& outcome) {
  // For example, SIGINT (2) gives 130 and SIGTERM (15) gives 143.
  if (outcome.signal != 0) return 128 + outcome.signal;
  if (outcome.result == UpdateResult::kNothingToDo || outcome.result == UpdateResult::kFetched) return kExitOk;
  return kExitFailed;
}

}  // namespace

int RunUpdateCommand(const std::vector<std::string>& args) {
  const CommandLine line(args, {"zone"});
  if (!line.ok()) return Usage(line.error());
  if (const std::optional<std::string> unknown = UnknownOption(args)) return Usage("unknown option " + *unknown);
  if (line.positional().size() > 1) return Usage("one folder at most");
  std::optional<int32_t> zone;
  if (const std::optional<std::string> text = line.Value("zone")) {
    const std::optional<unsigned long long> id = ParseCount(*text);
    // 0 is accepted; the upper bound keeps the cast to int32_t lossless.
    if (!id || *id > static_cast<unsigned long long>(std::numeric_limits<int32_t>::max())) {
      return Usage("--zone takes a server id");
    }
    zone = static_cast<int32_t>(*id);
  }
  const std::optional<std::string> folder = GameFolder(line);
  // Only a given DIR can fail here, since the default folder is returned unchecked.
  if (!folder) return Fail(line.positional()[0] + ": code page 936 cannot write this path");
  if (!FolderExists(*folder)) return Fail(AnsiToUtf8(*folder) + " is not a folder");

  const LauncherSettings settings = ReadLauncherSettings(*folder + std::string(kLauncherDatName));
  std::string problem;
  std::optional<UpdateRunOptions> options = RunOptionsFor(*folder, settings, problem);
  if (!options) return Fail(AnsiToUtf8(problem));
  UpdateJob job;
  job.options = std::move(*options);
  if (line.Has("verbose")) job.options.debug_output = PrintRunAccount;
  job.options.log_not_written = [](const std::string& reason) {
    std::fprintf(stderr, "corvane update: %s\n", PrintableText(AnsiToUtf8(reason)).c_str());
  };
  // Without --zone, the job uses ClientCommon and the record file of RecordFileNameFor(0, 0); a
  // zone switches both below.
  job.mode = zone ? 1 : 0;
  job.base_url = settings.ClientCommon;
  job.record_file = RecordFileNameFor(0, 0);
  if (zone) {
    int exit_code = kExitFailed;
    const std::optional<ZoneServer> server = FindZoneServer(*folder, *zone, problem, exit_code);
    if (!server) {
      Fail(problem);
      return exit_code;
    }
    // A server without a patchurl falls back to AreaCommon.
    job.base_url = server->patch_url.empty() ? settings.AreaCommon : server->patch_url;
    job.record_file = RecordFileNameFor(1, server->id);
  }
  if (job.base_url.empty()) {
    // The folder already ends with a separator, so appending "launcher.dat" gives the file's path.
    return Fail(AnsiToUtf8(*folder) + "launcher.dat names no update address (" +
                (zone ? "the server has no patchurl and AreaCommon is empty" : "ClientCommon is empty") + ")");
  }
  UpdateDisplay display;
  const UpdateSessionOutcome outcome = RunUpdateSession(job, display);
  PrintSummary(outcome);
  // Hints only for a failure that no signal caused: the last status line, the run log when it
  // exists, and a pointer to --verbose when it was not given.
  if (outcome.signal == 0 && ExitCode(outcome) != kExitOk) {
    std::fprintf(stderr, "corvane update: %s\n", StatusLine(display.LastStatus(), SIZE_MAX).c_str());
    const std::string log = *folder + std::string(kRunLogName);
    if (FileExists(log))
      std::fprintf(stderr, "corvane update: details in %s\n", PrintableText(AnsiToUtf8(log)).c_str());
    if (!line.Has("verbose")) std::fputs("corvane update: --verbose shows each address tried and why it failed\n", stderr);
  }
  return ExitCode(outcome);
}

}  // namespace corvane::tool
