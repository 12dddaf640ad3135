// corvane: the launcher's command-line companion for players without a display, operators and scripts.
#include <cstdio>
#include <string>
#include <vector>

#include "corvane/commands.h"
#include "corvane/config_command.h"
#include "corvane/dns_command.h"
#include "corvane/download_command.h"
#include "corvane/fetch_command.h"
#include "corvane/keygen_command.h"
#include "corvane/publish_command.h"
#ifdef CORVANE_WITH_SKIN
#include "corvane/skin_command.h"
#endif
#include "corvane/update_command.h"
#include "platform/console.h"

namespace corvane::tool {
namespace {

// The arguments are ignored. %.*s prints each string_view by its length, since a view need not end
// in a null.
int PrintHelp(const std::vector<std::string>&) {
  std::printf("usage: corvane COMMAND [ARGUMENTS]\n\ncommands:\n");
  for (const Command& command : AllCommands()) {
    std::printf("  %.*s %.*s\n      %.*s\n", static_cast<int>(command.name.size()), command.name.data(),
                static_cast<int>(command.usage.size()), command.usage.data(), static_cast<int>(command.summary.size()),
                command.summary.data());
  }
  return kExitOk;
}

}  // namespace

// Built once, on first use, as a function-local static. PrintHelp and main both walk this list, so
// its order is the listing order and the first matching name wins.
const std::vector<Command>& AllCommands() {
  static const std::vector<Command> commands = {
      {"help", "", "lists the commands", PrintHelp},
      {"config", "pack SERVERS.json CONFIG.dat | show CONFIG.dat",
       "packs a JSON server list into config.dat; shows the servers the launcher reads from one", RunConfigCommand},
      {"dns", "SERVER HOST [--port N] [--type T]", "asks the DNS server at the dotted address SERVER about HOST",
       RunDnsCommand},
      {"download", "URL [DIR] [--connections N] [--expected-size BYTES] [--address A ...]",
       "downloads one file over several connections, resumably, as the update engine does", RunDownloadCommand},
      {"fetch", "URL [--address A] [--output FILE]", "fetches one document over HTTP as the launcher does",
       RunFetchCommand},
      {"keygen", "KEYFILE", "makes a key for signing update trees and prints its public key for launcher.dat",
       RunKeygenCommand},
      {"publish",
       "SOURCE OUT [--zip-min BYTES] [--package] [--sign KEYFILE [--expires DAYS] [--version N]] | "
       "--resign OUT --sign KEYFILE [--expires DAYS] [--version N]",
       "writes the update tree of a game folder for the update servers; signs it, or renews its signature",
       RunPublishCommand},
      {"update", "[DIR] [--zone ID]", "updates a game folder as the launcher does, headless", RunUpdateCommand},
#ifdef CORVANE_WITH_SKIN
      {"skin", "unpack LIBRARY FOLDER | pack FOLDER LIBRARY [--base LIBRARY] | preview LIBRARY OUT.png",
       "unpacks, makes or previews the skin library imgdata.dll", RunSkinCommand},
#endif
  };
  return commands;
}

}  // namespace corvane::tool

int main(int argc, char** argv) {
  using namespace corvane::tool;
  // Called before anything is printed.
  corvane::UseUtf8Console();
  const std::vector<std::string> args = corvane::ProgramArguments(argc, argv);
  // With no arguments the tool acts as "corvane help".
  const std::string name = args.empty() ? "help" : args[0];
  for (const Command& command : AllCommands()) {
    // The command name is dropped. With no arguments the range is empty, so help gets an empty
    // vector.
    if (command.name == name) return command.run({args.begin() + (args.empty() ? 0 : 1), args.end()});
  }
  // An unknown name exits with kExitUsage, the same code a malformed subcommand gives.
  std::fprintf(stderr, "corvane: unknown command \"%s\"; \"corvane help\" lists the commands\n", name.c_str());
  return kExitUsage;
}
