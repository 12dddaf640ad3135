#include "window/bg_form.h"

#include <cstdio>

#include "platform/codepage.h"
#include "window/game_launch.h"

namespace corvane {

// Starts the client of the chosen server; the window hides once it runs. False, with the
// reason on the status line, when it did not start.
bool TBGForm::LaunchGame() {
  const std::string& folder = context_.program_folder;
  const GameClientChoice choice = ChooseGameClient(folder, selected_server_.Version);
  if (!choice.present) {
    LaunchFailed(Utf8ToAnsi("找不到 ") + choice.program.substr(folder.size()));
    return false;
  }
  std::string error;
  if (!choice.shell.empty() && !StartProgram(choice.shell, std::vector<std::string>{}, &error).Started()) {
    // The client may run without its shell.
    std::fprintf(stderr, "corvane: %s did not start: %s\n", AnsiToUtf8(choice.shell).c_str(), error.c_str());
  }
  const std::vector<std::string> arguments =
      GameArguments(controls_.cbVoice.Checked(), selected_server_, servers_->LocalNetAddress());
  ChildProcess client = StartProgram(choice.program, arguments, &error);
  if (!client.Started()) {
    LaunchFailed(choice.program.substr(folder.size()) + ": " + error);
    return false;
  }
  std::vector<std::string> command{choice.program};
  command.insert(command.end(), arguments.begin(), arguments.end());
  Trace("launch " + AnsiToUtf8(JoinCommandLine(command)));
  FormHide();
  running_clients_.push_back({selected_server_.Id, std::move(client)});
  window_.SetTimer(kRunTimerId, kRunTimerMs);
  GameClientIni(folder + std::string(kGameClientIniName)).WriteLastServer(selected_server_.Id);
  return true;
}

// reason: code page 936.
void TBGForm::LaunchFailed(const std::string& reason) {
  std::fprintf(stderr, "corvane: the game did not start: %s\n", AnsiToUtf8(reason).c_str());
  ShowFinished("最新版本");
  SetStatusText(Utf8ToAnsi("启动游戏失败：") + reason);
  // The player may choose again and retry.
  controls_.btnEnterGame.SetEnabled(true);
}

}  // namespace corvane
