/*
 * Writes source trees the launcher could not install from, publishes each, and checks that the
 * whole tree is refused with a matching problem and that the output folder stays empty. Further
 * tests cover size planning for files past the 2 GiB and 4 GiB lines, and a package name that is
 * free when no package is made. They also cover links and special files, output folders that
 * cannot be used, a file edited during publishing, and missing or empty sources.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "update/publish_fixture.h"
#include "publish/publish_plan.h"
#include "publish/publish_tree.h"

namespace corvane {
namespace {

using test::TreeFile;

// One refused tree: the files written besides a valid one, whether a full package is asked for,
// and a text the refusal must contain.
struct RefusalCase {
  std::string name;
  std::vector<TreeFile> files;
  // Passed on as PublishOptions::package, so names that clash only with the package are refused
  // only when it is true.
  bool package = false;
  std::string problem;  // a problem must contain this
  bool windows_name = true;  // false: a Windows folder cannot hold the tree, so it cannot be published there
};

// Lets googletest name a failing case by its name instead of dumping its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// True when any problem contains part as a substring; an empty problem list gives false.
bool HasProblem(const PublishResult& result, const std::string& part) {
  return std::any_of(result.problems.begin(), result.problems.end(),
                     [&](const std::string& problem) { return problem.find(part) != std::string::npos; });
}

class RefusalTable : public ::testing::TestWithParam<RefusalCase> {};

// A tree the launcher could not install from is refused as a whole, before anything is written.
TEST_P(RefusalTable, RefusesTheTreeAndWritesNothing) {
  const RefusalCase& c = GetParam();
#ifdef _WIN32
  // Cases whose names Windows cannot create in a folder cannot be set up there, so they are
  // skipped.
  if (!c.windows_name) GTEST_SKIP() << "Windows cannot hold this tree in a folder";
#endif
  const test::TempFolder temp;
  std::vector<TreeFile> files = c.files;
  // A valid file is added to every tree; the empty output checked below shows that even this file
  // is not written once anything is refused.
  files.push_back({"good/file.txt", "fine"});
  test::WriteTree(temp / "game", files);
  PublishOptions options;
  options.package = c.package;
  const PublishResult result = PublishTree(temp / "game", temp / "out", options);
  EXPECT_FALSE(result.ok());
  // The first problem is streamed only when there is one, so a failure with no problems does not
  // call front() on an empty list.
  EXPECT_TRUE(HasProblem(result, c.problem)) << (result.problems.empty() ? "no problem" : result.problems.front());
  EXPECT_TRUE(test::ReadTree(temp / "out").empty());
}

// Most cases set windows_name to false. "file and folder" relies on the added good/file.txt: a
// file "Good" and a folder "good" are one name on Windows. The manifest, package, launcher-written
// and skin cases keep the default true. "package file" is refused only because package is true.
INSTANTIATE_TEST_SUITE_P(
    Trees, RefusalTable,
    ::testing::Values(
        RefusalCase{"colon", {{"a:b.txt", "x"}}, false, "a:b.txt: is not a name the launcher installs", false},
        RefusalCase{"question mark", {{"why?.txt", "x"}}, false, "why?.txt: is not a name the launcher installs", false},
        RefusalCase{"device name", {{"sub/CON.txt", "x"}}, false, "sub/CON.txt: is not a name", false},
        RefusalCase{"control character", {{"tab\there", "x"}}, false, "is not a name the launcher installs", false},
        RefusalCase{"backslash in a name", {{"a\\b", "x"}}, false, "a\\b: holds a backslash", false},
        RefusalCase{"outside code page 936", {{"smile\xF0\x9F\x98\x80.txt", "x"}}, false, "code page 936"},
        RefusalCase{"not UTF-8", {{"bad\xFF.txt", "x"}}, false, "is not UTF-8 text", false},
        RefusalCase{"trailing dot", {{"dir./a.txt", "x"}}, false, "dir./a.txt: ends with a dot or a blank", false},
        RefusalCase{"trailing blank", {{"a.txt ", "x"}}, false, "ends with a dot or a blank", false},
        RefusalCase{"letter case", {{"Data/A.txt", "1"}, {"data/a.txt", "2"}}, false, "is the same file on Windows", false},
        RefusalCase{"Chinese and Greek case", {{"文/Ω.txt", "1"}, {"文/ω.txt", "2"}}, false, "same file on Windows", false},
        RefusalCase{"file and folder", {{"Good", "x"}}, false, "Good: is a file, but on Windows also the folder", false},
        RefusalCase{"manifest name", {{"Update.json", "[]"}}, false, "is the name of the published manifest"},
        RefusalCase{"package folder", {{"complete/release.json", "{}"}}, false, "folder of the full package"},
        RefusalCase{"package file", {{"package.zip", "x"}}, true, "downloads the full package under"},
        RefusalCase{"local manifest", {{"data/update.json", "[]"}}, false, "written by the launcher itself"},
        RefusalCase{"zone records", {{"data/update12.local", ""}}, false, "written by the launcher itself"},
        RefusalCase{"settings", {{"GameClient.ini", ""}}, false, "written by the launcher itself"},
        RefusalCase{"run log", {{"ErrorLog.txt", ""}}, false, "written by the launcher itself"},
        RefusalCase{"skin archive taken", {{"imgdata.dll", "dll"}, {"imgdata.dll.zip", "zip"}}, false,
                    "imgdata.dll: must be published as an archive"}));

// Sizes are the documents' signed 64-bit numbers: files beyond the 2 GiB and 4 GiB lines are
// published like any other.
TEST(PublishPlan, FilesBeyondTwoAndFourGiBAreNoProblem) {
  std::vector<SourceFile> files;
  // The sizes are 2^31−1, 2 GiB, 3 GiB, 4 GiB and 5 GiB: the values on both sides of the signed
  // 32-bit and unsigned 32-bit limits.
  for (const uint64_t size : {uint64_t{INT32_MAX}, uint64_t{1} << 31, uint64_t{3} << 30, uint64_t{1} << 32, uint64_t{5} << 30}) {
    // Names come from the count so far, giving data0.pak through data4.pak.
    const std::string name = "data" + std::to_string(files.size()) + ".pak";
    files.push_back({name, name, name, size, 0});
  }
  // The plan is made both without and with a full package, and neither may find a problem.
  for (const bool package : {false, true}) {
    const PublishPlan plan = PlanPublish(files, kDefaultZipMinBytes, package);
    EXPECT_TRUE(plan.problems.empty()) << plan.problems.front();
    // Every file is planned as kWhenSmaller; none is forced plain because of its size.
    EXPECT_EQ(plan.zip, std::vector<ZipChoice>(files.size(), ZipChoice::kWhenSmaller));
  }
}

TEST(PublishTree, PackageNameIsFreeWithoutAPackage) {
  const test::TempFolder temp;
  // Without a package, package.zip is an ordinary name. data/update.locals is published although
  // data/update12.local is refused as a launcher record.
  test::WriteTree(temp / "game", {{"package.zip", "x"}, {"data/update.locals", "y"}});
  EXPECT_TRUE(PublishTree(temp / "game", temp / "out", {}).ok());
}

TEST(PublishTree, RefusesLinksToFoldersAndFilesOfOtherKinds) {
#ifdef _WIN32
  GTEST_SKIP() << "no FIFO on Windows, and links there take a privilege (Wine makes none)";
#else
  const test::TempFolder temp;
  test::WriteTree(temp / "game", {{"real/a.txt", "a"}});
  // The directory link points inside the tree, but it is still refused as a link to a folder.
  std::filesystem::create_directory_symlink(temp / "game/real", temp / "game/linked");
  ASSERT_EQ(::mkfifo((temp / "game/pipe").c_str(), 0600), 0);
  // Both problems come back from one publish, so scanning goes on after the first refusal.
  const PublishResult result = PublishTree(temp / "game", temp / "out", {});
  EXPECT_TRUE(HasProblem(result, "linked: is a link to a folder"));
  EXPECT_TRUE(HasProblem(result, "pipe: is neither a file nor a folder"));
#endif
}

TEST(PublishTree, TakesALinkToAFileAsThatFile) {
#ifdef _WIN32
  GTEST_SKIP() << "links take a privilege on Windows (Wine makes none)";
#endif
  const test::TempFolder temp;
  test::WriteTree(temp.Path(), {{"elsewhere.txt", "linked content"}, {"game/a.txt", "a"}});
  // The link lives in game but points to a file outside it; its target's bytes are published under
  // the link's name.
  std::filesystem::create_symlink(temp / "elsewhere.txt", temp / "game/b.txt");
  ASSERT_TRUE(PublishTree(temp / "game", temp / "out", {}).ok());
  EXPECT_EQ(test::ReadFile(temp / "out/b.txt"), "linked content");
}

TEST(PublishTree, RefusesAnOutputFolderThatIsNotEmptyOrIsTheSource) {
  const test::TempFolder temp;
  // Gives a non-empty output folder, the source folder, a plain file, and a file inside the source
  // as the four outputs tried next.
  test::WriteTree(temp.Path(), {{"game/a.txt", "a"}, {"out/old.txt", "old"}, {"file", "f"}});
  for (const std::string& out : {temp / "out", temp / "game", temp / "file", temp / "game/a.txt"}) {
    const PublishResult result = PublishTree(temp / "game", out, {});
    EXPECT_FALSE(result.ok()) << out;
  }
  // Still exactly the three files written above: no refused publish created, emptied or overwrote
  // anything.
  EXPECT_EQ(test::ReadTree(temp.Path()).size(), 3u);
}

TEST(PublishTree, FileEditedWhileItIsPublishedFailsThePublishBeforeTheManifest) {
  const test::TempFolder temp;
  test::WriteTree(temp / "game", {{"a", "first"}, {"b", "second"}});
  PublishOptions options;
  // Progress is reported in path order, so by the time b is reported, a has already been read.
  // Rewriting a at that point must be caught before the manifest is written.
  options.OnProgress = [&](const std::string& label, uint64_t, uint64_t) {
    if (label == "b") test::WriteFile(temp / "game/a", "edited meanwhile");
  };
  const PublishResult result = PublishTree(temp / "game", temp / "out", options);
  EXPECT_TRUE(HasProblem(result, "a: changed while it was published"));
  // No update.json is written when a file changed, so a half-checked tree is never served as
  // complete.
  EXPECT_FALSE(std::filesystem::exists(temp / "out/update.json"));
}

TEST(PublishTree, RefusesAMissingSourceAndAnEmptyOne) {
  const test::TempFolder temp;
  // The empty source holds only a folder; folders alone do not count as something to publish.
  std::filesystem::create_directories(temp / "empty/sub");
  EXPECT_TRUE(HasProblem(PublishTree(temp / "missing", temp / "out1", {}), "is not a folder"));
  EXPECT_TRUE(HasProblem(PublishTree(temp / "empty", temp / "out2", {}), "holds no file to publish"));
}

}  // namespace
}  // namespace corvane
