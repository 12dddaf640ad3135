/*
 * Implements two modes. "config pack" checks a JSON server list and writes it zlib-deflated to a
 * config file. "config show" loads such a file through TServerList and prints what it got.
 * RunConfigCommand picks the mode from the positional words alone. Pack writes nothing that fails
 * its checks, and Show prints the list before reporting any failure so a partial load stays
 * visible.
 */
#include "corvane/config_command.h"

#include <cstdio>
#include <exception>
#include <optional>

#include "config/server_list.h"
#include "base/zlib_stream.h"
#include "corvane/command_line.h"
#include "corvane/commands.h"
#include "corvane/server_list_printout.h"
#include "json/json_parser.h"
#include "platform/codepage.h"
#include "platform/fs.h"

namespace corvane::tool {
namespace {

constexpr const char* kUsage =
    "usage: corvane config pack SERVERS.json CONFIG.dat\n"
    "       corvane config show CONFIG.dat\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "corvane config: %s\n", message.c_str());
  return kExitFailed;
}

// Checks that the launcher can read the text as a server list before it is packed.
std::optional<std::string> ServerListProblem(const std::string& json) {
  // The checks stop at the first problem, and the text is appended to the file name, as in
  // "servers.json is not a JSON object".
  if (!IsWellFormedUtf8(json)) return "is not UTF-8 text";
  const std::unique_ptr<TJsonBase> root = TJson::ParseDocument(json);
  if (!root) return "is not a JSON document";
  if (root->KindOf() != JsonKind::jsObject) return "is not a JSON object";
  return std::nullopt;
}

int Pack(const std::string& servers_path, const std::string& config_path) {
  const std::optional<std::string> json = ReadWholeFile(Utf8ToAnsi(servers_path), kMaxConfigDatBytes);
  if (!json) return Fail("cannot read " + servers_path + " (missing, unreadable or over 16 MiB)");
  if (const std::optional<std::string> problem = ServerListProblem(*json)) {
    return Fail(servers_path + " " + *problem);
  }
  // Compresses only after every check has passed, so a rejected list never replaces the existing
  // file.
  const std::string packed = DeflateZlibStream(*json);
  if (!ReplaceFileContent(Utf8ToAnsi(config_path), packed)) return Fail("cannot write " + config_path);
  std::printf("packed %zu bytes of JSON into %zu bytes: %s\n", json->size(), packed.size(), config_path.c_str());
  return kExitOk;
}

int Show(const std::string& config_path) {
  const std::string path = Utf8ToAnsi(config_path);
  if (!FileExists(path)) return Fail("no such file: " + config_path);
  TServerList config;
  bool has_zones = false;
  try {
    has_zones = config.LoadServerList(path);
  } catch (const std::exception& error) {
    // Prints the servers loaded before the throw, then reports the error.
    PrintServerList(config, stdout);
    return Fail(config_path + ": " + error.what() + "; the launcher stops reading the list there");
  }
  PrintServerList(config, stdout);
  if (!has_zones) return Fail(config_path + " holds no zone, so the launcher shows no server from it");
  return kExitOk;
}

}  // namespace

int RunConfigCommand(const std::vector<std::string>& args) {
  // With no value options ok() is always true here and any "--x" switch is ignored; only the word
  // count and the first word choose the mode.
  const CommandLine line(args, {});
  const std::vector<std::string>& words = line.positional();
  if (line.ok() && words.size() == 3 && words[0] == "pack") return Pack(words[1], words[2]);
  if (line.ok() && words.size() == 2 && words[0] == "show") return Show(words[1]);
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

}  // namespace corvane::tool
