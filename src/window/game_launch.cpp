/*
 * Picks the game client program, and an optional shell, from the program folder by the server's
 * client build, and builds the client's arguments from the voice choice, the server and the local
 * network address.
 */
#include "window/game_launch.h"

#include "platform/codepage.h"
#include "platform/fs.h"

namespace corvane {
namespace {

// The first of the names that is a file in the folder; the last one when none is.
std::string FirstPresent(const std::string& folder, std::initializer_list<const char*> names) {
  std::string path;
  for (const char* name : names) {
    path = folder + name;
    // E.g. with neither gameclient2 file present, the path ends as folder + "gameclient2.exe",
    // which is what the launch failure names.
    if (FileExists(path)) break;
  }
  return path;
}

}  // namespace

GameClientChoice ChooseGameClient(const std::string& program_folder, int32_t version) {
  GameClientChoice choice;
  if (version == 3) {
    choice.program = FirstPresent(program_folder, {"gameclientyymini.bin", "gameclientyy.bin", "gameclientyy.exe"});
    const std::string shell = program_folder + "ZeriVureriShell.exe";
    // The shell is chosen only together with the mini build.
    if (choice.program == program_folder + "gameclientyymini.bin" && FileExists(shell)) choice.shell = shell;
  } else if (version == 2) {
    choice.program = FirstPresent(program_folder, {"gameclient2.bin", "gameclient2.exe"});
  } else {
    choice.program = FirstPresent(program_folder, {"gameclient.bin", "gameclient.exe"});
  }
  choice.present = FileExists(choice.program);
  return choice;
}

std::vector<std::string> GameArguments(bool voice, const TServerInfo& server, uint32_t local_net_address) {
  // The address is cast to signed, so values from 2^31 up print negative: 0x80000001 gives
  // -2147483647.
  return {"/voice:" + std::to_string(voice ? 1 : 0),
          "/at:1",
          "/id:" + std::to_string(server.Id),
          "/ip:" + server.Ip,
          "/port:" + std::to_string(server.Port),
          "/localnet:" + std::to_string(static_cast<int32_t>(local_net_address)),
          "/servername:" + WideToAnsi(server.Alias)};
}

}  // namespace corvane
