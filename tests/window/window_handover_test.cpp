// The hand-over to launcher.update at the window's start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/temp_folder.h"
#include "manifest/md5_text.h"
#include "window/launcher_handover.h"
#include "window/window_fixture.h"

namespace corvane {
namespace {

// A launcher.update that leaves a mark where it runs, so the test sees that it was started.
const std::string kNewLauncher = "#!/bin/sh\necho started > started.txt\n";

class WindowHandOverTest : public test::WindowTest {
protected:
  // owner_all makes the script executable, so a hand-over can run it.
  void WriteLauncherUpdate(const std::string& content) {
    test::WriteFile(site_.Folder() + "launcher.update", content);
    std::filesystem::permissions(site_.Folder() + "launcher.update", std::filesystem::perms::owner_all);
  }
  // Writes the record line "launcher.update=<digest>-0"; an empty digest leaves a line with no
  // digest.
  void Record(const std::string& digest) {
    std::filesystem::create_directories(site_.Folder() + "data");
    test::WriteFile(site_.Folder() + "data/update.local", "launcher.update=" + digest + "-0\r\n");
  }
  // The update runs apart from the test, so its mark is polled for up to 100 × 20 ms = 2 s.
  bool Started() {
    for (int i = 0; i < 100; ++i) {
      if (std::filesystem::exists(site_.Folder() + "started.txt")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
};

TEST_F(WindowHandOverTest, OnlyAVerifiedLauncherUpdateNotTriedBeforeTakesOver) {
  struct Case {
    std::string name;
    std::string update;
    std::string recorded;  // digest in the client records
    std::string mark;      // digest of a hand-over started before; empty: none
    bool hands_over;
  };
  const std::string digest = Md5Text(kNewLauncher);
  // Only a non-empty launcher.update whose digest matches the records hands over, and only if
  // data/launcher.handover does not already hold that same digest. A mark holding another digest
  // counts as a different update and is replaced by the new digest.
  const Case cases[] = {
      {"verified", kNewLauncher, digest, "", true},
      {"empty", "", Md5Text(""), "", false},
      {"not in the records", kNewLauncher, "", "", false},
      {"recorded with another digest", kNewLauncher, Md5Text("other"), "", false},
      {"failed before", kNewLauncher, digest, digest, false},
      {"an older one failed before", kNewLauncher, digest, Md5Text("older"), true},
  };
  // Each case rewrites the files, clears the old marks and the trace, and resets the window, so
  // the next StartWindow runs the check anew.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(site_.Folder() + "launcher.exe", "old launcher");
    WriteLauncherUpdate(c.update);
    Record(c.recorded);
    std::filesystem::remove(site_.Folder() + "started.txt");
    std::filesystem::remove(site_.Folder() + "data/launcher.handover");
    if (!c.mark.empty()) test::WriteFile(site_.Folder() + "data/launcher.handover", c.mark);
    // End requests are counted from here, since the system keeps them across cases.
    const int ends = system_.EndRequests();
    trace_.clear();
    StartWindow();
    EXPECT_EQ(form_->Ending(), c.hands_over);
    EXPECT_EQ(system_.EndRequests() - ends, c.hands_over ? 1 : 0);
    EXPECT_EQ(Traced("hand over"), c.hands_over);
    if (c.hands_over) {
      EXPECT_TRUE(Started());
      EXPECT_EQ(test::ReadFile(site_.Folder() + "data/launcher.handover"), digest) << "remembered";
    }
    form_.reset();
  }
}

TEST_F(WindowHandOverTest, ALauncherUpdateEqualToTheLauncherIsNoHandOver) {
  // With launcher.exe already equal to the update, the update is not even counted as waiting.
  test::WriteFile(site_.Folder() + "launcher.exe", kNewLauncher);
  WriteLauncherUpdate(kNewLauncher);
  Record(Md5Text(kNewLauncher));
  StartWindow();
  EXPECT_FALSE(form_->Ending());
  EXPECT_FALSE(LauncherUpdateWaiting(site_.Folder()));
}

TEST_F(WindowHandOverTest, ADeliveredSkinArchiveRestartsOnlyThroughAVerifiedLauncherUpdate) {
  test::WriteFile(site_.Folder() + "launcher.exe", kNewLauncher);
  test::WriteFile(site_.Folder() + "imgdata.dll.zip", "delivered skin");
  // A delivered imgdata.dll.zip is reported as waiting only when a verified launcher.update is
  // present as well.
  EXPECT_FALSE(SkinArchiveWaiting(site_.Folder())) << "no launcher.update: the next start unpacks it";
  WriteLauncherUpdate(kNewLauncher);
  EXPECT_FALSE(SkinArchiveWaiting(site_.Folder())) << "not verified";
  Record(Md5Text(kNewLauncher));
  EXPECT_TRUE(SkinArchiveWaiting(site_.Folder()));
  std::filesystem::remove(site_.Folder() + "imgdata.dll.zip");
  EXPECT_FALSE(SkinArchiveWaiting(site_.Folder()));
}

}  // namespace
}  // namespace corvane
