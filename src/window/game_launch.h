#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/server_info.h"

namespace corvane {

// The game client to start for a server's client build, and the client shell to start before
// it (empty: none). Paths in the program folder (code page 936).
struct GameClientChoice {
  std::string program;  // the last one looked for when none is there
  bool present = false;
  std::string shell;
};

// Build 3: gameclientyymini.bin (with ZeriVureriShell.exe when both are there), else
// gameclientyy.bin, else gameclientyy.exe; build 2: gameclient2.bin, else gameclient2.exe; any
// other: gameclient.bin, else gameclient.exe.
GameClientChoice ChooseGameClient(const std::string& program_folder, int32_t version);

// "/voice:%d /at:1 /id:%d /ip:%s /port:%d /localnet:%d /servername:%s" as its seven arguments,
// numbers in signed decimal, the server name in code page 936; each argument stays one
// argument, whatever the texts hold.
std::vector<std::string> GameArguments(bool voice, const TServerInfo& server, uint32_t local_net_address);

}  // namespace corvane
