/*
 * Runs the tool on POSIX in two ways. RunTool builds a shell command of single-quoted words, reads
 * standard output through popen, and reads standard error from a scratch file. BackgroundTool
 * spawns the tool directly with posix_spawn, with both streams sent to scratch files, and keeps
 * its pid. HasEnded reaps the child without blocking and caches the status. Interrupt, Kill and
 * the destructor signal only while no status is cached, so a reaped pid is never signalled.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <stdexcept>

#include "support/temp_folder.h"
#include "tools/run_tool.h"

extern char** environ;

namespace corvane::test {

namespace {

// One shell word.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  // Each single quote closes the quoted run, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'.
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

struct BackgroundTool::Process {
  pid_t pid = -1;
};

ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& scratch_folder) {
  const std::string err_path = scratch_folder + "tool-stderr.txt";
  std::string command = Quoted(CORVANE_TOOL_PATH);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  command += " 2>" + Quoted(err_path);
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot start " + command);
  ToolRun run;
  std::array<char, 4096> buffer;
  size_t count = 0;
  while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), count);
  const int status = ::pclose(pipe);
  // A status from a signal, rather than from a normal exit, reads as -1.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = ReadFile(err_path);
  return run;
}

BackgroundTool::BackgroundTool(const std::vector<std::string>& arguments, const std::string& scratch) {
  std::vector<std::string> argv_text = {CORVANE_TOOL_PATH};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : argv_text) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (scratch + "bg-out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (scratch + "bg-err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // On failure process_ stays null, so Started() is false.
  if (posix_spawn(&pid, CORVANE_TOOL_PATH, &actions, nullptr, argv.data(), environ) == 0) {
    process_ = std::make_unique<Process>(Process{pid});
  }
  posix_spawn_file_actions_destroy(&actions);
}

BackgroundTool::~BackgroundTool() {
  if (process_ && !exit_code_) {
    ::kill(process_->pid, SIGKILL);
    ::waitpid(process_->pid, nullptr, 0);
  }
}

void BackgroundTool::Interrupt() {
  if (process_ && !exit_code_) ::kill(process_->pid, SIGINT);
}

void BackgroundTool::Kill() {
  if (process_ && !exit_code_) ::kill(process_->pid, SIGKILL);
}

bool BackgroundTool::HasEnded() {
  if (exit_code_) return true;
  // A tool that never started counts as ended with -1, which also keeps process_ from being
  // dereferenced below.
  if (!process_) exit_code_ = -1;
  int status = 0;
  if (exit_code_ || ::waitpid(process_->pid, &status, WNOHANG) != process_->pid) return exit_code_.has_value();
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

}  // namespace corvane::test
