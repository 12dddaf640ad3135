/*
 * Tests the process helpers. SplitCommandLine and JoinCommandLine convert between an argument list
 * and one Windows-style command line. StartProgram launches a program from a line or a list and
 * can report why a start failed, and ChildProcess waits for, reaps and reports the exit of what it
 * started. The print-args helper writes the folder it runs in, then each argument, one per line,
 * to args.txt beside itself. ProcessIsRunning is checked against a live child, a killed but
 * unreaped one, and a reaped one.
 */
#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::ReadFile;
using test::TempFolder;

TEST(CommandLine, SplitsAsAWindowsProgramReceivesIt) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  };
  // Outside quotes, blanks and tabs separate arguments, and each quote toggles quoting without
  // being kept. Backslashes are literal except before a quote: each pair there gives one
  // backslash, and an odd one makes the quote literal. Inside quotes, a doubled quote gives one
  // quote. The program path keeps its backslashes as they are and treats every quote as a toggle.
  const Case cases[] = {
      {"C:\\game\\client.exe", {"C:\\game\\client.exe"}},
      {"prog a b", {"prog", "a", "b"}},
      {"prog  a\t\tb  ", {"prog", "a", "b"}},
      {"prog \"a b\" c", {"prog", "a b", "c"}},
      {"prog a\"b c\"d", {"prog", "ab cd"}},
      {"prog \"\"", {"prog", ""}},
      {"prog a\\\\b", {"prog", "a\\\\b"}},
      {"prog a\\\"b", {"prog", "a\"b"}},
      {"prog a\\\\\"b c\"", {"prog", "a\\b c"}},
      {"prog \"a\"\"b\"", {"prog", "a\"b"}},
      {"\"C:\\Program Files\\x.exe\" /voice:1", {"C:\\Program Files\\x.exe", "/voice:1"}},
      {"C:\\dir\\\"x /a", {"C:\\dir\\x /a"}},
      {"prog /voice:1 /at:1 /id:3 /ip:10.0.0.1 /port:7000 /localnet:0 /servername:\xD6\xD0",
       {"prog", "/voice:1", "/at:1", "/id:3", "/ip:10.0.0.1", "/port:7000", "/localnet:0", "/servername:\xD6\xD0"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
  }
}

// Splits text at LF. Text after the last LF is dropped, so a file ending in LF gives exactly its
// lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

TEST(StartProgram, RunsInTheProgramFolderWithSplitArguments) {
  TempFolder dir;
  const std::string program = dir / "print args.exe";
  ASSERT_TRUE(CopyFileOverwrite(CORVANE_PRINT_ARGS, program));
  ChildProcess child = StartProgram(dir / "print args.exe", "/voice:1 \"two words\" \xD6\xD0");
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.WaitForEnd(10000));
  EXPECT_EQ(child.ExitCode(), 0);
  // Unquoted, the path itself is split at its blank, as the system would split it.
  const std::vector<std::string> expected = {dir.Path().substr(0, dir.Path().size() - 1),
                                             dir / "print", "args.exe", "/voice:1", "two words", "\xE4\xB8\xAD"};
  // The first line is the test folder without its trailing separator. The double-byte argument
  // comes back as the bytes shown, not the bytes that were passed.
  EXPECT_EQ(Lines(ReadFile(dir / "args.txt")), expected);
}

TEST(StartProgram, EmptyArgumentsGiveThePathAlone) {
  TempFolder dir;
  ASSERT_TRUE(CopyFileOverwrite(CORVANE_PRINT_ARGS, dir / "p.exe"));
  ChildProcess child = StartProgram(dir / "p.exe", "");
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.WaitForEnd(10000));
  const std::vector<std::string> lines = Lines(ReadFile(dir / "args.txt"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], dir / "p.exe");
}

TEST(StartProgram, MissingOrNonExecutableProgramIsNotStarted) {
  TempFolder dir;
  EXPECT_FALSE(StartProgram(dir / "missing.exe", "").Started());
  test::WriteFile(dir / "text.exe", "not a program");
  EXPECT_FALSE(StartProgram(dir / "text.exe", "").Started());
}

TEST(StartProgram, EachArgumentArrivesWholeAndThePathIsNeverSplit) {
  TempFolder dir;
  const std::string program = dir / "game client.bin";
  ASSERT_TRUE(CopyFileOverwrite(CORVANE_PRINT_ARGS, program));
  const std::vector<std::string> args = {"/voice:1", "/servername:two words", "/x:\"q\" a\\", "", "/n:\xD6\xD0"};
  std::string error;
  // The list form delivers each argument as it is, with blanks, quotes, a trailing backslash and
  // an empty string intact, and delivers the path as one argument.
  ChildProcess child = StartProgram(program, args, &error);
  ASSERT_TRUE(child.Started()) << error;
  ASSERT_TRUE(child.WaitForEnd(10000));
  const std::vector<std::string> expected = {dir.Path().substr(0, dir.Path().size() - 1), program, "/voice:1",
                                             "/servername:two words", "/x:\"q\" a\\", "", "/n:\xE4\xB8\xAD"};
  EXPECT_EQ(Lines(ReadFile(dir / "args.txt")), expected);
}

TEST(StartProgram, SaysWhyAProgramDidNotStart) {
  TempFolder dir;
  test::WriteFile(dir / "text.bin", "not a program");
  struct Case {
    std::string path;
    const char* error;
  };
  // The error text is the system message for the failed start: a missing file and a file that
  // cannot be executed give different messages.
  const Case cases[] = {{dir / "missing.bin", "No such file or directory"}, {dir / "text.bin", "Permission denied"}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(StartProgram(c.path, std::vector<std::string>{"/a:1"}, &error).Started()) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
}

TEST(CommandLine, JoinedArgumentsSplitBackExactly) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  const Case cases[] = {
      {{"C:\\game\\client.bin", "/voice:1", "/servername:S1"}, "C:\\game\\client.bin /voice:1 /servername:S1"},
      {{"C:\\Program Files\\c.bin", "/servername:two words"}, "\"C:\\Program Files\\c.bin\" \"/servername:two words\""},
      {{"p", "/servername:a\tb"}, "p \"/servername:a\tb\""},
      {{"p", "/n:\"q\""}, "p \"/n:\\\"q\\\"\""},
      {{"p", "/n:a\\ b\\"}, "p \"/n:a\\ b\\\\\""},
      {{"p", "/n:a\\b"}, "p /n:a\\b"},
      {{"p", ""}, "p \"\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinCommandLine(c.args), c.line);
    EXPECT_EQ(SplitCommandLine(JoinCommandLine(c.args)), c.args) << c.line;
  }
}

TEST(StartProgram, ThePollReapsTheEndedProcess) {
  ChildProcess child = StartProgram("/bin/sleep", "30");
  ASSERT_TRUE(child.Started());
  EXPECT_FALSE(child.HasEnded());
  ::kill(child.Pid(), SIGTERM);
  ASSERT_TRUE(child.WaitForEnd(10000));
  // A child ended by a signal reports 128 plus the signal number.
  EXPECT_EQ(child.ExitCode(), 128 + SIGTERM);
  EXPECT_NE(::kill(child.Pid(), 0), 0);  // reaped: no zombie left under that id
}

// ProcessIsRunning must report false for a zombie, for a reaped id, and for ids that are zero,
// negative or too large for a process id.
TEST(ProcessIsRunning, UntilTheProcessHasEnded) {
  EXPECT_TRUE(ProcessIsRunning(OwnProcessId()));
  EXPECT_TRUE(ProcessIsRunning(1)) << "the first process runs as long as the system";
  ChildProcess child = StartProgram("/bin/sleep", "30");
  ASSERT_TRUE(child.Started());
  EXPECT_TRUE(ProcessIsRunning(child.Pid()));
  ::kill(child.Pid(), SIGKILL);
  // Ended but not yet reaped: a zombie has ended all the same.
  for (int i = 0; i < 1000 && ProcessIsRunning(child.Pid()); ++i) ::usleep(1000);
  EXPECT_FALSE(ProcessIsRunning(child.Pid()));
  ASSERT_TRUE(child.WaitForEnd(10000));
  EXPECT_FALSE(ProcessIsRunning(child.Pid()));
  EXPECT_FALSE(ProcessIsRunning(0));
  EXPECT_FALSE(ProcessIsRunning(-5));
  EXPECT_FALSE(ProcessIsRunning(int64_t{1} << 40));
}

}  // namespace
}  // namespace corvane
