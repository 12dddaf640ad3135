// What the platform layer does on Windows where the system differs from Linux: read-only
// attributes, names in Chinese, paths past 260 characters, a file that another handle holds
// open, offsets past 4 GiB, the command line a started program receives, and an owner-only file's
// access list.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/fs.h"
#include "platform/owner_only_file.h"
#include "platform/process.h"
#include "support/temp_folder.h"
#include "support/under_wine.h"

namespace corvane {
namespace {

using test::TempFolder;

const std::string kChinese = "\xD6\xD0\xCE\xC4";  // 中文 in code page 936

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

TEST(Win32Files, ReadOnlyAttributeRefusesDeleteAndReplaceUntilReset) {
  TempFolder dir;
  const std::string file = dir / "locked.txt";
  ASSERT_TRUE(ReplaceFileContent(file, "old"));
  ASSERT_TRUE(SetFileReadOnly(file));
  EXPECT_TRUE(IsFileReadOnly(file));
  EXPECT_FALSE(RemoveFile(file));
  EXPECT_FALSE(ReplaceFileContent(file, "new"));
  ASSERT_TRUE(ReplaceFileContent(dir / "source.txt", "new"));
  EXPECT_FALSE(CopyFileOverwrite(dir / "source.txt", file));
  EXPECT_EQ(ReadWholeFile(file, 100), "old");
  ASSERT_TRUE(ResetFileAttributes(file));
  EXPECT_FALSE(IsFileReadOnly(file));
  EXPECT_TRUE(CopyFileOverwrite(dir / "source.txt", file));
  EXPECT_EQ(ReadWholeFile(file, 100), "new");
  EXPECT_TRUE(RemoveFile(file));
  EXPECT_FALSE(FileExists(file));
}

TEST(Win32Files, ChineseNamesAreTheSystemsWideNames) {
  TempFolder dir;
  const std::string folder = dir / (kChinese + "\\");
  ASSERT_TRUE(CreateFolders(folder));
  ASSERT_TRUE(ReplaceFileContent(folder + kChinese + ".txt", "content"));
  EXPECT_EQ(FileNamesIn(folder), std::vector<std::string>{kChinese + ".txt"});
  EXPECT_EQ(ReadWholeFile(folder + kChinese + ".txt", 100), "content");
  // The same file by its UTF-8 native name, as fixtures and the standard library reach it.
  EXPECT_EQ(test::ReadFile(NativePath(folder + kChinese + ".txt")), "content");
}

TEST(Win32Files, PathsPast260CharactersWork) {
  TempFolder dir;
  std::string folder = dir.Path();
  while (folder.size() < 300) folder += "a-rather-long-folder-name\\";
  ASSERT_TRUE(CreateFolders(folder));
  const std::string file = folder + "file.bin";
  ASSERT_GT(file.size(), 260u);
  ASSERT_TRUE(ReplaceFileContent(file, "deep"));
  EXPECT_TRUE(FileExists(file));
  EXPECT_EQ(FileLength(file), 4);
  EXPECT_EQ(ReadWholeFile(file, 100), "deep");
  ASSERT_TRUE(SetFileLastWriteTime(file, FileTimeFromUnix(1000000000)));
  EXPECT_EQ(FileLastWriteTime(file), FileTimeFromUnix(1000000000));
  EXPECT_TRUE(RemoveFile(file));
}

// Unlike Linux, a file that another handle holds open cannot be replaced: the copy and the rename
// fail, the old content stays whole and no replacement file is left beside it; once it is closed
// both work.
TEST(Win32Files, AFileHeldOpenIsNotReplacedUntilItIsClosed) {
  TempFolder dir;
  ASSERT_TRUE(ReplaceFileContent(dir / "target", "old content"));
  ASSERT_TRUE(ReplaceFileContent(dir / "source", "new"));
  {
    SequentialFile reader;
    ASSERT_TRUE(reader.Open(dir / "target"));
    EXPECT_FALSE(CopyFileOverwrite(dir / "source", dir / "target"));
    EXPECT_FALSE(RenameFileOver(dir / "source", dir / "target"));
    char buffer[32];
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 11);
    EXPECT_EQ(std::string(buffer, 11), "old content");
  }
  EXPECT_EQ(ReadWholeFile(dir / "target", 100), "old content");
  std::vector<std::string> names = FileNamesIn(dir.Path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"source", "target"}));
  EXPECT_TRUE(CopyFileOverwrite(dir / "source", dir / "target"));
  EXPECT_EQ(ReadWholeFile(dir / "target", 100), "new");
  ASSERT_TRUE(ReplaceFileContent(dir / "source", "newer"));
  EXPECT_TRUE(RenameFileOver(dir / "source", dir / "target"));
  EXPECT_EQ(ReadWholeFile(dir / "target", 100), "newer");
}

TEST(Win32Files, WritesPastFourGibibytesKeepTheirOffset) {
  TempFolder dir;
  const int64_t past_4gib = (int64_t{5} << 30) + 3;
  PositionedFile file;
  ASSERT_TRUE(file.Open(dir / "big.bin", FileOpenMode::kTruncate, false)) << file.ErrorText();
  ASSERT_TRUE(file.WriteAt("end", 3, past_4gib)) << file.ErrorText();
  ASSERT_TRUE(file.WriteAt("start", 5, 0)) << file.ErrorText();
  file.Close();
  EXPECT_EQ(FileLength(dir / "big.bin"), past_4gib + 3);
  // Appending in place after a reopen that keeps the content.
  ASSERT_TRUE(file.Open(dir / "big.bin", FileOpenMode::kKeep, true));
  ASSERT_TRUE(file.WriteAt("!", 1, past_4gib + 3));
  file.Close();
  EXPECT_EQ(FileLength(dir / "big.bin"), past_4gib + 4);
}

TEST(Win32Process, TheProgramGetsPathAndArgumentsSplitAsOnLinux) {
  TempFolder dir;
  const std::string program = dir / "print args.exe";
  ASSERT_TRUE(CopyFileOverwrite(CORVANE_PRINT_ARGS, program));
  ChildProcess child = StartProgram(program, "/voice:1 \"two words\" " + kChinese);
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.WaitForEnd(30000));
  EXPECT_EQ(child.ExitCode(), 0);
  const std::string folder = dir.Path().substr(0, dir.Path().size() - 1);
  const std::vector<std::string> expected = {NativePath(folder), dir / "print", "args.exe", "/voice:1", "two words",
                                             AnsiToUtf8(kChinese)};
  EXPECT_EQ(Lines(test::ReadFile(dir / "args.txt")), expected);
}

// Where Linux gives mode 0600, the file gets a protected access list of one entry: full access for
// the user the program runs as, nothing inherited from the folder.
TEST(Win32Files, AnOwnerOnlyFileAllowsItsUserAlone) {
  TempFolder dir;
  bool exists = false;
  std::string error;
  ASSERT_TRUE(WriteNewOwnerOnlyFile(dir / "operator.key", "secret", exists, error)) << error;
  if (test::UnderWine()) {
    GTEST_SKIP() << "Wine keeps no access list of its own for a file (it shows one made from the Unix mode)";
  }
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const std::u16string name = AnsiToWide(dir / "operator.key");
  const std::wstring wide(name.begin(), name.end());
  ASSERT_EQ(::GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                    nullptr, &descriptor),
            ERROR_SUCCESS);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
  EXPECT_NE(control & SE_DACL_PROTECTED, 0) << "nothing inherited";
  ASSERT_NE(dacl, nullptr);
  ASSERT_EQ(dacl->AceCount, 1);
  void* entry = nullptr;
  ASSERT_TRUE(::GetAce(dacl, 0, &entry));
  const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
  EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(allowed->Mask & FILE_ALL_ACCESS, static_cast<DWORD>(FILE_ALL_ACCESS));
  HANDLE token = nullptr;
  ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
  std::vector<unsigned char> user(256);
  DWORD size = 0;
  ASSERT_TRUE(::GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size));
  ::CloseHandle(token);
  EXPECT_TRUE(::EqualSid(const_cast<DWORD*>(&allowed->SidStart), reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid));
  ::LocalFree(descriptor);
}

}  // namespace
}  // namespace corvane
