#include "launcher/self_replacement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "platform/fs.h"
#include "platform/process.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

#ifdef _WIN32
// On Windows a running program's file cannot be overwritten or deleted: the replacement must end
// it first. The new launcher it starts has no window there and writes only to its own console, so
// the case checks what the replacement leaves behind.
TEST(SelfReplacement, EndsARunningReadOnlyLauncherAndReplacesIt) {
  TempFolder dir;
  ASSERT_TRUE(CopyFileOverwrite(CORVANE_WAIT_CHILD, dir / "launcher.exe"));
  ASSERT_TRUE(CopyFileOverwrite(CORVANE_LAUNCHER_EXE, dir / "launcher.update"));
  ChildProcess old_launcher = StartProgram(dir / "launcher.exe", "60");
  ASSERT_TRUE(old_launcher.Started());
  ASSERT_TRUE(SetFileReadOnly(dir / "launcher.exe"));

  ChildProcess replacement = StartProgram(dir / "launcher.update", "");
  ASSERT_TRUE(replacement.Started());
  ASSERT_TRUE(replacement.WaitForEnd(20000));
  EXPECT_EQ(replacement.ExitCode(), 0);

  EXPECT_TRUE(old_launcher.WaitForEnd(10000));
  EXPECT_NE(old_launcher.ExitCode(), 0) << "ended, not finished";
  EXPECT_EQ(ReadFile(dir / "launcher.exe"), ReadFile(dir / "launcher.update"));
  EXPECT_TRUE(FileExists(dir / "launcher.update"));
}

TEST(SelfReplacement, AnyOtherNameEndsAtOnceAndTouchesNothing) {
  TempFolder dir;
  ASSERT_TRUE(CopyFileOverwrite(CORVANE_LAUNCHER_EXE, dir / "launcher.update.bak"));
  WriteFile(dir / "launcher.update", "new");
  WriteFile(dir / "launcher.exe", "old");
  ChildProcess other = StartProgram(dir / "launcher.update.bak", "");
  ASSERT_TRUE(other.Started());
  ASSERT_TRUE(other.WaitForEnd(20000));
  EXPECT_EQ(other.ExitCode(), 0);
  EXPECT_EQ(ReadFile(dir / "launcher.exe"), "old");
}

#else
// Runs a program of the folder by its own name, as the old launcher starts launcher.update,
// with its output (and that of whatever it starts) collected in out.txt.
int RunInFolder(const TempFolder& dir, const std::string& program) {
  const std::string command = "cd '" + dir.Path() + "' && ./" + program + " > out.txt 2>&1";
  return std::system(command.c_str());
}

TEST(SelfReplacement, EndsARunningReadOnlyLauncherReplacesAndStartsIt) {
  TempFolder dir;
  // Without a display the started launcher says so and ends instead of showing its window.
  unsetenv("DISPLAY");
  // The old launcher: any running program named launcher.exe; the new one: this build's launcher.
  ASSERT_TRUE(CopyFileOverwrite("/bin/sleep", dir / "launcher.exe"));
  ASSERT_TRUE(CopyFileOverwrite(CORVANE_LAUNCHER_EXE, dir / "launcher.update"));
  ChildProcess old_launcher = StartProgram(dir / "launcher.exe", "60");
  ASSERT_TRUE(old_launcher.Started());
  ASSERT_TRUE(SetFileReadOnly(dir / "launcher.exe"));

  EXPECT_EQ(RunInFolder(dir, "launcher.update"), 0);

  EXPECT_TRUE(old_launcher.WaitForEnd(10000));
  EXPECT_EQ(old_launcher.ExitCode(), 128 + SIGKILL);
  EXPECT_EQ(ReadFile(dir / "launcher.exe"), ReadFile(dir / "launcher.update"));
  EXPECT_TRUE(FileExists(dir / "launcher.update"));
  // The started launcher.exe is this build's, in its launcher role.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (ReadFile(dir / "out.txt").find("Corvane Client Launcher") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_NE(ReadFile(dir / "out.txt").find("Corvane Client Launcher"), std::string::npos);
}

TEST(SelfReplacement, AnyOtherNameEndsAtOnceAndTouchesNothing) {
  TempFolder dir;
  ASSERT_TRUE(CopyFileOverwrite(CORVANE_LAUNCHER_EXE, dir / "launcher.update.bak"));
  WriteFile(dir / "launcher.update", "new");
  WriteFile(dir / "launcher.exe", "old");
  EXPECT_EQ(RunInFolder(dir, "launcher.update.bak"), 0);
  EXPECT_EQ(ReadFile(dir / "launcher.exe"), "old");
  EXPECT_EQ(ReadFile(dir / "out.txt"), "");
}

#endif

TEST(SelfReplacement, WithoutAReadableUpdateTheLauncherIsKept) {
  TempFolder dir;
  WriteFile(dir / "launcher.exe", "old launcher");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ReplaceLauncher(dir.Path(), {0ms, 10ms, 5s}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(ReadFile(dir / "launcher.exe"), "old launcher");
}

TEST(SelfReplacement, GivesUpAfterItsBoundWhenTheCopyKeepsFailing) {
  TempFolder dir;
  WriteFile(dir / "launcher.update", "new launcher");
  // A folder in the way can be neither overwritten nor deleted as a file.
  ASSERT_TRUE(CreateFolders(dir / "launcher.exe"));
  WriteFile(dir / "launcher.exe/keep", "x");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ReplaceLauncher(dir.Path(), {0ms, 10ms, 300ms}));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_TRUE(FolderExists(dir / "launcher.exe"));
  EXPECT_EQ(ReadFile(dir / "launcher.update"), "new launcher");
}

}  // namespace
}  // namespace corvane
