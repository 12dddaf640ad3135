/*
 * Checks KillProcessesByName, which ends running programs whose executable lies directly in the
 * given folder under the given name, compared without case. StartWaiter copies a helper program
 * that waits and starts it from the new path, so the test chooses each process's executable path.
 * Programs of that name in another folder or a subfolder, and a name that only begins the same,
 * must keep running.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/process.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::TempFolder;

// A program that runs on, copied to path and started there.
ChildProcess StartWaiter(const std::string& path) {
  if (!CopyFileOverwrite(CORVANE_WAIT_CHILD, path)) return ChildProcess();
  return StartProgram(path, "30");
}

TEST(KillProcessesByName, EndsTheProgramsOfThatNameInTheFolderWhateverTheCase) {
  TempFolder dir;
  ASSERT_TRUE(CreateFolders(dir / "game") && CreateFolders(dir / "game/sub") && CreateFolders(dir / "elsewhere"));
  // Named in other letters' case than asked for (one file on Windows, whatever the case).
  ChildProcess upper = StartWaiter(dir / "game/Corvane-Kill-Probe.EXE");
  // The same name outside the folder (a player's own program) and another name inside it.
  struct Survivor {
    const char* label;
    ChildProcess child;
  };
  Survivor survivors[] = {{"another folder", StartWaiter(dir / "elsewhere/corvane-kill-probe.exe")},
                          {"a folder inside", StartWaiter(dir / "game/sub/corvane-kill-probe.exe")},
                          {"a longer name", StartWaiter(dir / "game/corvane-kill-probe.exe.bak")}};
  ASSERT_TRUE(upper.Started());
  for (Survivor& survivor : survivors) ASSERT_TRUE(survivor.child.Started()) << survivor.label;

  KillProcessesByName(dir / "game/", "corvane-kill-probe.exe");
  EXPECT_TRUE(upper.WaitForEnd(10000));
  // A nonzero exit code shows the helper was ended before its wait ran out.
  EXPECT_NE(upper.ExitCode(), 0) << "ended, not finished";
  for (Survivor& survivor : survivors) {
    // Each survivor must still be running after a short wait. The test then ends it itself, so no
    // helper outlives the test.
    EXPECT_FALSE(survivor.child.WaitForEnd(200)) << survivor.label;
    survivor.child.Kill();
    EXPECT_TRUE(survivor.child.WaitForEnd(10000)) << survivor.label;
  }
}

TEST(KillProcessesByName, TakesTheFolderWithOrWithoutItsLastSeparator) {
  TempFolder dir;
  ASSERT_TRUE(CreateFolders(dir / "game"));
  const std::vector<std::string> folders = {dir / "game", dir / "game/"};
  for (const std::string& folder : folders) {
    // The name carries the folder string's length, so the two runs use different program names and
    // cannot end each other's helper.
    const std::string name = "probe" + std::to_string(folder.size()) + ".exe";
    ChildProcess child = StartWaiter(dir / "game/" + name);
    ASSERT_TRUE(child.Started()) << folder;
    KillProcessesByName(folder, name);
    EXPECT_TRUE(child.WaitForEnd(10000)) << folder;
    child.Kill();
  }
}

TEST(KillProcessesByName, NeverEndsTheCaller) {
  KillProcessesByName(FolderOf(OwnExecutablePath()), OwnName());
  SUCCEED() << "still running";
}

}  // namespace
}  // namespace corvane
