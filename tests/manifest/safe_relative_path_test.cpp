#include "manifest/safe_relative_path.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

TEST(IsSafeRelativePath, RefusesEveryWayOutOfTheLauncherFolder) {
  struct Case {
    std::string file;
    bool safe;
  };
  const Case cases[] = {
      {"a\\b", true},
      {"a.dat", true},
      {"data\\sub\\x.dll", true},
      {"a/b", true},
      {".\\a", true},
      {"a\\.\\b", true},
      {"a..b\\c..", true},
      {".hidden", true},
      {"\xD6\xD0\\\xCE\xC4.dat", true},
      // 81 5C is one character whose trail byte has the value of "\".
      {"\x81\x5C..", true},
      {"..\\x", false},
      {"..", false},
      {"a\\..", false},
      {"a\\..\\..\\x", false},
      {"a\\..\\b", false},
      {"a/../b", false},
      {"...\\x", false},
      {".. \\x", false},
      {"C:\\x", false},
      {"C:x", false},
      {"a:stream", false},
      {"\\x", false},
      {"\\\\server\\share\\x", false},
      {"/x", false},
      {"/etc/passwd", false},
      {"", false},
      {"a\\", false},
      {"a\\\tb", false},
      {std::string("a\0b", 3), false},
      // A lead byte before "/" is no character: the "/" separates, so ".." climbs.
      {"\x81/..\\..\\x", false},
      // Names that are not ASCII are judged on their decoded characters, by the same rules.
      {"\xD6\xD0\\..\\x", false},
      {"\xD6\xD0:x", false},
      {"\xD6\xD0\\", false},
      {"\xD6\xD0\\. .", false},
      {"\\\xD6\xD0", false},
      {"\xD6\xD0\x01", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeRelativePath(c.file), c.safe) << c.file;
}

}  // namespace
}  // namespace corvane
