// A new owner-only file: written whole, and never over anything that already has its name.
#include <gtest/gtest.h>

#include <string>

#include "platform/fs.h"
#include "platform/owner_only_file.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::TempFolder;

TEST(OwnerOnlyFile, WritesANewFileWhole) {
  TempFolder dir;
  bool exists = true;
  std::string error;
  ASSERT_TRUE(WriteNewOwnerOnlyFile(dir / "new.key", "secret\n", exists, error)) << error;
  EXPECT_FALSE(exists);
  EXPECT_EQ(ReadWholeFile(dir / "new.key", 100), "secret\n");
}

// A file and a folder of that name both count as taken. The call fails, sets exists and fills
// error, and the existing entry is left unchanged.
TEST(OwnerOnlyFile, RefusesEveryNameThatIsTaken) {
  TempFolder dir;
  test::WriteFile(dir / "file", "kept");
  ASSERT_TRUE(CreateFolders(dir / "folder/"));
  for (const char* name : {"file", "folder"}) {
    SCOPED_TRACE(name);
    bool exists = false;
    std::string error;
    EXPECT_FALSE(WriteNewOwnerOnlyFile(dir / name, "new", exists, error));
    EXPECT_TRUE(exists);
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(test::ReadFile(dir / "file"), "kept");
  EXPECT_TRUE(FolderExists(dir / "folder"));
  bool exists = true;
  std::string error;
  // A missing parent folder also fails with an error, but with exists false, so a caller can tell
  // it apart from a taken name.
  EXPECT_FALSE(WriteNewOwnerOnlyFile(dir / "no-folder/file", "new", exists, error));
  EXPECT_FALSE(exists) << "a missing folder is another failure";
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace corvane
